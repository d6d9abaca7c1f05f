// One stat of a path, its errno sorted into the cases callers act on.
#include "database/CatalogPathProbe.h"

#include <cerrno>
#include <sys/stat.h>

namespace pondlark {

CatalogPathProbe CatalogPathProbe::probe(const std::filesystem::path &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) ? directory() : file();
    const int error = errno;
    switch (error) {
    case EPERM:
    case EACCES:
        return denied(error);
    case ENOENT:
    case ENOTDIR:
        // A path that goes on below a regular file cannot exist either.
        return missing();
    default:
        return failed(error);
    }
}

} // namespace pondlark
