#include "tests/fake/fake_run.h"

#include "app/app.h"

#include <filesystem>

CallLog& call_log() {
    static CallLog* log = static_cast<CallLog*>(shared_memory(sizeof(CallLog)));
    return *log;
}

ChildResult run_with_fake(const std::vector<std::string>& arguments, const std::string& directory,
                          const std::function<void()>& prepare) {
    CallLog& log = call_log();
    log.count = 0;
    log.memory_in_use = 0;
    log.memory_peak = 0;
    fake_drive.log = &log;
    return run_in_child([&arguments, &directory, &prepare] {
        if (!directory.empty()) {
            std::filesystem::current_path(directory);
        }
        if (prepare) {
            prepare();
        }
        const std::vector<std::string> words = command("korvex", arguments);
        std::vector<char*> argv = argument_array(words);
        return run_korvex(static_cast<int>(words.size()), argv.data());
    });
}

std::vector<RecordedCall> requests_made() {
    std::vector<RecordedCall> made;
    const CallLog& log = call_log();
    for (std::uint32_t i = 0; i < log.count && i < kMaxRecordedCalls; ++i) {
        if (log.calls[i].kind == CallKind::ioctl) {
            made.push_back(log.calls[i]);
        }
    }
    return made;
}

bool drive_closed() {
    const CallLog& log = call_log();
    if (log.count == 0 || log.count > kMaxRecordedCalls) {
        return false;
    }
    // After the close the run releases its track table, and nothing else.
    std::uint32_t last = log.count - 1;
    while (last > 0 && log.calls[last].kind == CallKind::memory_free) {
        --last;
    }
    return log.calls[last].kind == CallKind::close;
}

void insert_example_disc() {
    const FakeTrack tracks[] = {{0, 2, 0, TRACK_CONTROL_COPY_PERMITTED}, {0, 5, 0, 0}, {0, 9, 30, TRACK_CONTROL_DATA}};
    fake_set_disc(1, 3, 0, 12, 0, tracks, 3);
}
