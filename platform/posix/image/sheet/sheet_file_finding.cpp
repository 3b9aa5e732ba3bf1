// The files a sheet names (a CUE sheet's FILE lines, a CloneCD sheet's
// .img), found as their writers meant them: relative to the sheet, in
// another case, or as a Windows path.
#include "platform/posix/image/sheet/sheet_text.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The one name in `folder` that equals `name` but for case, as a sheet
// written on a system that ignores case may spell it; "" for none or several.
std::string name_in_any_case(const std::string& folder, const std::string& name) {
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) {
        return "";
    }
    std::string found;
    int matches = 0;
    while (const dirent* entry = readdir(listing)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(listing);
    return matches == 1 ? found : "";
}

} // namespace

// The file a sheet names: relative to the sheet's folder, its last part in
// any case where only that differs; a name written on Windows also with its
// backslashes as folders and its drive letter dropped, then as its last part
// beside the sheet.
std::string find_sheet_file(const std::string& folder, const std::string& name) {
    const std::string as_written = name[0] == '/' ? name : folder + name;
    const bool windows = name.find('\\') != std::string::npos || (name.size() > 1 && name[1] == ':');
    if (exists(as_written)) {
        return as_written;
    }
    if (!windows) {
        const std::size_t slash = as_written.rfind('/');
        const std::string in_case = name_in_any_case(as_written.substr(0, slash + 1), as_written.substr(slash + 1));
        return in_case.empty() ? as_written : as_written.substr(0, slash + 1) + in_case;
    }
    std::string relative = name.size() > 1 && name[1] == ':' ? name.substr(2) : name;
    for (char& c : relative) {
        c = c == '\\' ? '/' : c;
    }
    relative.erase(0, relative.find_first_not_of('/'));
    if (!relative.empty() && exists(folder + relative)) {
        return folder + relative;
    }
    const std::size_t slash = relative.rfind('/');
    const std::string last = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const std::string in_case = exists(folder + last) ? last : name_in_any_case(folder, last);
    return in_case.empty() ? as_written : folder + in_case;
}
