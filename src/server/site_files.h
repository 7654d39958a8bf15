// The page's files from --site, as they are: a name of plain characters
// under the folder, opened without following links, a regular file of a
// bounded size, with its type and a tag for revalidation.
#pragma once

#include <optional>
#include <string>

#include "server/http_types.h"

namespace server {

class SiteFiles {
public:
    // Throws std::runtime_error when the folder cannot be opened.
    explicit SiteFiles(const std::string& folder);
    ~SiteFiles();
    SiteFiles(const SiteFiles&) = delete;
    SiteFiles& operator=(const SiteFiles&) = delete;

    // The file at `path` ("/", "/tenlanes.js", ...) as an answer; nothing when
    // there is no such file to serve.
    std::optional<Response> serve(const std::string& path, const std::string& ifNoneMatch) const;

private:
    int folder_ = -1;
};

}  // namespace server
