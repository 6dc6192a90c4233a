// wine_path.h — the Windows name of a file in the build tree, which Wine shows as drive Z:.
#pragma once

#include <string>

inline std::string windowsPath(std::string unixPath) {
    for (char& c : unixPath) {
        if (c == '/')
            c = '\\';
    }
    return unixPath.size() > 1 && unixPath[0] == '\\' ? "Z:" + unixPath : unixPath;
}
