#include "tests/fake/fake_run.h"

#include "app/app.h"

CallLog& call_log() {
    static CallLog* log = static_cast<CallLog*>(shared_memory(sizeof(CallLog)));
    return *log;
}

ChildResult run_with_fake(const std::vector<std::string>& arguments) {
    CallLog& log = call_log();
    log.count = 0;
    fake_drive.log = &log;
    return run_in_child([&arguments] {
        std::vector<std::string> words{"korvex"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        return run_korvex(static_cast<int>(words.size()), argv.data());
    });
}
