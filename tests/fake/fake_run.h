// Runs the whole program against the fake platform in a child process.
#pragma once

#include "tests/expected_text.h"
#include "tests/fake/fake_platform.h"
#include "tests/posix/child_process.h"

#include <string>
#include <vector>

// The record of the calls of the last run, shared with the child.
CallLog& call_log();

// run_korvex with the program name and these arguments, after clearing the
// call log; the fake answers from fake_drive as the test left it.
ChildResult run_with_fake(const std::vector<std::string>& arguments);
