// Loading the module of the image codecs once, at the first picture read or written.
#include "imagecodecs.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace {

bool g_quiet = false;

// What stands in for the codecs when their module cannot be loaded.
class MissingCodecs final : public ImageCodecs {
public:
    explicit MissingCodecs(std::string why) : m_why(std::move(why)) {}

    std::vector<std::string> ReadableNames() const override { return {}; }
    std::vector<std::string> WritableNames() const override { return {}; }
    bool Encode(const std::uint32_t*, int, int, const std::string&, const std::string&, const std::string&,
                std::string&, std::string& reason) const override
    {
        reason = m_why;
        return false;
    }
    bool ReadText(const std::string&, const std::string&, PictureText& picture) const override
    {
        picture = {};
        return false;
    }
    bool ReadTextFromBytes(std::string_view, const std::string&, PictureText& picture) const override
    {
        picture = {};
        return false;
    }
    bool Decode(const std::string&, int, int, const PixelAllocator&, int&, int&, std::string& reason) const override
    {
        reason = m_why;
        return false;
    }

private:
    std::string m_why;
};

// The folder of the running program.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

std::unique_ptr<ImageCodecs> LoadCodecs()
{
    // Installed, the module lies at a fixed place relative to the program; in the build tree,
    // programs and tests of every folder find it where it was built.
    const std::string candidates[] = {
        ProgramFolder() + "/" TESU_IMAGE_CODECS_RELATIVE_PATH,
        TESU_IMAGE_CODECS_BUILD_PATH,
    };
    std::string why;
    for (const std::string& path : candidates) {
        // Never closed: Qt keeps state of its own that lives until the program ends.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            if (why.empty())
                why = ::dlerror();
            continue;
        }
        const auto create = reinterpret_cast<CreateImageCodecsFunction>(::dlsym(module, kCreateImageCodecsSymbol));
        if (create != nullptr)
            if (ImageCodecs* codecs = create()) {
                if (g_quiet)
                    if (const auto quiet = reinterpret_cast<QuietImageCodecsFunction>(
                            ::dlsym(module, kQuietImageCodecsSymbol)))
                        quiet();
                return std::unique_ptr<ImageCodecs>(codecs);
            }
        why = path + " holds no image codecs";
    }
    // An installation without its module: said once, since every type list is then empty.
    const std::string failure = "the image codecs could not be loaded: " + why;
    std::fprintf(stderr, "%s\n", failure.c_str());
    return std::make_unique<MissingCodecs>(failure);
}

} // namespace

void QuietImageCodecs()
{
    g_quiet = true;
}

const ImageCodecs& Codecs()
{
    static const std::unique_ptr<ImageCodecs> codecs = LoadCodecs();
    return *codecs;
}
