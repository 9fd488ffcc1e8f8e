// The datafile check against the library's own loader: it takes every
// datafile that dat writes, and refuses, without harm to the process that
// asks, the damaged ones on which the loader crashes, hangs, asks for more
// memory than is sane or hands back a sample shorter than it claims.
#include <allegro.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "datacheck.h"

namespace {

const std::string VARIANTS = ZANDREL_VARIANTS;

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> variant_names()
{
    std::ifstream in(VARIANTS + "/variants.txt");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
}

// A damaged copy of a datafile, removed again when the test ends.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes)
        : path(::testing::TempDir() + "datacheck-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".dat")
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    static inline int serial = 0;
};

void put_be(std::string& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = char(value >> (8 * (size - 1 - i)));
}

uint32_t get_be(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | uint8_t(bytes[at + i]);
    return v;
}

// Where the data of the object named `name` begins in an uncompressed
// datafile: after its properties, its type and its two sizes.
size_t data_of(const std::string& bytes, const std::string& name)
{
    const std::string prop = std::string("propNAME") + char(0) + char(0) + char(0) + char(name.size()) + name;
    size_t at = bytes.find(prop);
    if (at == std::string::npos)
        throw std::runtime_error("no object " + name);
    for (at += prop.size(); bytes.compare(at, 4, "prop") == 0;)
        at += 12 + get_be(bytes, at + 8);
    return at + 12;
}

}  // namespace

TEST(DatafileCheck, TakesEveryDatafileThatDatWritesAsTheLoaderDoes)
{
    const std::vector<std::string> names = variant_names();
    ASSERT_FALSE(names.empty()) << "no variants in " << VARIANTS;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = VARIANTS + "/" + name + ".dat";
        DATAFILE* data = load_datafile(path.c_str());
        EXPECT_NE(data, nullptr);
        EXPECT_EQ(datafile_is_readable(path.c_str()), data != nullptr);
        if (data)
            unload_datafile(data);
    }
}

TEST(DatafileCheck, RefusesWhatTheLoaderCannotReadWhole)
{
    const std::string plain = read_file(VARIANTS + "/uncompressed.dat");
    ASSERT_EQ(plain.substr(0, 8), "slh.ALL.");
    const size_t boom = data_of(plain, "boom"), player = data_of(plain, "player");

    struct Case {
        const char* name;
        std::string bytes;
        bool loader_takes_it = false;
    };
    std::vector<Case> cases;
    // A copy with fields of 16 or 32 bits set at these places.
    auto damaged = [&](const char* name, std::vector<std::pair<size_t, uint32_t>> fields, int size,
                       bool loader_takes_it = false) {
        std::string bytes = plain;
        for (const auto& [at, value] : fields)
            put_be(bytes, at, value, size);
        cases.push_back({name, bytes, loader_takes_it});
    };
    // The loader takes these, but the sample it hands back is longer than
    // the frames it read; at 2^31 frames its buffer is a few bytes.
    damaged("a sound that claims 4 MB more than it holds", {{boom + 4, get_be(plain, boom + 4) + 0x400000}}, 4, true);
    damaged("a sound of 2^31 frames", {{boom + 4, 0x80000000u}}, 4, true);
    // The loader writes every pixel of a picture, present in the file or not.
    damaged("a 20000 by 20000 picture, over a gigabyte", {{player + 2, 20000}, {player + 4, 20000}}, 2);
    damaged("a picture whose size overflows the loader's arithmetic", {{player + 2, 65535}, {player + 4, 21846}}, 2);
    cases.push_back({"cut in half", plain.substr(0, plain.size() / 2)});
    const std::string packed = read_file(VARIANTS + "/per-object.dat");
    cases.push_back({"compressed object by object, cut inside a chunk", packed.substr(0, packed.size() / 3)});
    cases.push_back({"not a datafile", "slh.JUNKjunkjunk"});

    for (const Case& c : cases) {
        TempFile file(c.bytes);
        EXPECT_FALSE(datafile_is_readable(file.path.c_str())) << c.name;
        if (c.loader_takes_it) {
            DATAFILE* data = load_datafile(file.path.c_str());
            EXPECT_NE(data, nullptr) << c.name;
            if (data)
                unload_datafile(data);
        }
    }
    EXPECT_FALSE(datafile_is_readable((VARIANTS + "/no such file.dat").c_str()));
}

// Datafiles nested ever deeper: the loader takes far longer than any
// sensible file needs, and the check gives up on it.
TEST(DatafileCheck, GivesUpOnALoaderThatTakesForEver)
{
    // Each level holds one object, the datafile of the level below.
    std::string bytes = "slh.ALL.";
    for (int level = 99999; level >= 0; --level) {
        std::string step = std::string(4, '\0') + "FILE" + std::string(8, '\0');
        put_be(step, 0, 1, 4);
        put_be(step, 8, 4 + 16 * level, 4);
        put_be(step, 12, 4 + 16 * level, 4);
        bytes += step;
    }
    bytes += std::string(4, '\0');
    TempFile file(bytes);
    EXPECT_FALSE(datafile_is_readable(file.path.c_str()));
}
