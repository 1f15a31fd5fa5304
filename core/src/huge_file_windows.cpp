// The read-only view of huge files is not part of the Windows build: its search library
// (PCRE2) is not built for it. Every file is refused there with that reason.
#include "tessavin/huge_files.hpp"

namespace tessavin {
namespace {

constexpr std::string_view kNotHere =
    "la vue des grands fichiers n’existe pas dans la version Windows";

}  // namespace

HugeFile::HugeFile(OwnedFd fd, Encoding encoding, bool unsure, std::size_t block_size)
    : fd_(std::move(fd)), encoding_(encoding), unsure_(unsure), block_size_(block_size) {}

HugeFile::~HugeFile() = default;

Result<std::unique_ptr<HugeFile>> HugeFile::open(const std::string&, std::optional<Encoding>,
                                                 Indexing, std::size_t) {
    return Failure{std::string(kNotHere)};
}

HugeFile::Progress HugeFile::progress() const {
    return {};
}

Result<void> HugeFile::index() {
    return Failure{std::string(kNotHere)};
}

Result<std::vector<HugeFile::Line>> HugeFile::lines(std::uint64_t, std::size_t) const {
    return Failure{std::string(kNotHere)};
}

Result<HugeFile::Copied> HugeFile::copy_lines(std::uint64_t, std::uint64_t, std::size_t,
                                              std::optional<std::size_t>, std::size_t) const {
    return Failure{std::string(kNotHere)};
}

Result<std::optional<HugeMatch>> HugeFile::find(const HugeQuery&, std::uint64_t, std::size_t,
                                                bool) const {
    return Failure{std::string(kNotHere)};
}

Result<std::uint64_t> HugeFile::count(const HugeQuery&) const {
    return Failure{std::string(kNotHere)};
}

}  // namespace tessavin
