// The built-in algorithms, the registry form of the user's algorithms and the pass-buffer fill.
#include "wipewell/algorithms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/registry.h"

namespace wipewell {

namespace reg = platform::registry;

namespace {

// The part the two NAVSO descriptions share.
constexpr const char* kNavsoText =
    "Navy Staff Office Publication (NAVSO Pub) 5239, \"Information Systems Security (INFOSEC) "
    "Program Guidelines\" is issued by the Naval Information Systems Management Center. Disk "
    "controllers use a variety of encoding techniques to convert the computer data to a format "
    "suitable for the magnetic data storage media. Typically, ST506 style disk drives use "
    "Modified Frequency Modulation (MFM) encoding; SCSI and ATA/IDE drives use a Run Length "
    "Limited (RLL) encoding scheme.";

// Buffer sizes the stored texts are read into, terminator included; a longer text makes the
// value unreadable.
constexpr std::uint32_t kDescriptionBuffer = 200;
constexpr std::uint32_t kWriteBuffer = 260;

ShredPass PatternPass(std::vector<std::uint8_t> bytes) {
    ShredPass pass;
    pass.Kind = pass_kind::kPattern;
    pass.PatternLength = static_cast<std::int32_t>(bytes.size());
    pass.Pattern = std::move(bytes);
    return pass;
}

ShredPass KindPass(std::int32_t kind) {
    ShredPass pass;
    pass.Kind = kind;
    return pass;
}

std::unique_ptr<ShredAlgorithm> MakeAlgorithm(std::string name, std::string description,
                                              std::vector<ShredPass> passes) {
    auto algorithm = std::make_unique<ShredAlgorithm>();
    algorithm->Name = std::move(name);
    algorithm->Description = std::move(description);
    algorithm->PassesCount = static_cast<std::int32_t>(passes.size());
    algorithm->Passes = std::move(passes);
    return algorithm;
}

std::string Numbered(const char* format, std::int32_t number) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<int>(number));
    return text;
}

// A text value read the way the shredder reads it: into a buffer of `bufferSize` bytes,
// whatever its type, up to its first zero byte.
std::optional<std::string> ReadText(const reg::Key& key, std::string_view name,
                                    std::uint32_t bufferSize) {
    std::string buffer(bufferSize, '\0');
    std::uint32_t size = bufferSize;
    if (key.queryValue(name, nullptr, buffer.data(), &size) != reg::Status::Success) {
        return std::nullopt;
    }
    buffer.resize(size);
    if (std::size_t zero = buffer.find('\0'); zero != std::string::npos) {
        buffer.resize(zero);
    } else if (size == bufferSize) {
        return std::nullopt;  // no room left for the terminator
    }
    return buffer;
}

// A 32-bit value read whatever its type; values of another size are unreadable.
std::optional<std::uint32_t> ReadNumber(const reg::Key& key, std::string_view name) {
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    if (key.queryValue(name, nullptr, &value, &size) != reg::Status::Success ||
        size != sizeof value) {
        return std::nullopt;
    }
    return value;
}

std::optional<ShredPass> ReadPass(const reg::Key& algorithmKey, std::int32_t number) {
    reg::Key passKey = algorithmKey.open(Numbered("Pass %d", number), reg::Access::All);
    if (!passKey) {
        return std::nullopt;
    }
    ShredPass pass;
    std::optional<std::string> write = ReadText(passKey, "write", kWriteBuffer);
    if (write == "Random") {
        pass.Kind = pass_kind::kRandom;
    } else if (write == "Complement") {
        pass.Kind = pass_kind::kComplement;
    } else if (write == "Pattern") {
        pass.Kind = pass_kind::kPattern;
        std::optional<std::uint32_t> length = ReadNumber(passKey, "Pattern Length");
        // A pattern longer than the pass buffer cannot be written; such a value is damage,
        // and reading it would mean billions of registry reads.
        if (!length || *length > kPassBufferSize) {
            return std::nullopt;
        }
        pass.PatternLength = static_cast<std::int32_t>(*length);
        pass.Pattern.resize(*length);
        for (std::uint32_t i = 0; i < *length; ++i) {
            std::optional<std::uint32_t> byte =
                ReadNumber(passKey, Numbered("Byte %d", static_cast<std::int32_t>(i)));
            if (!byte) {
                return std::nullopt;
            }
            pass.Pattern[i] = static_cast<std::uint8_t>(*byte & 0xFF);
        }
    } else {
        // Neither of the three texts (or none at all): written as a pattern pass without
        // pattern bytes, that is zeros.
        pass.Kind = -1;
    }
    return pass;
}

std::unique_ptr<ShredAlgorithm> ReadAlgorithm(const reg::Key& algorithms, const std::string& name) {
    reg::Key key = algorithms.open(name, reg::Access::All);
    if (!key) {
        return nullptr;
    }
    std::optional<std::string> description = ReadText(key, "Description", kDescriptionBuffer);
    std::optional<std::uint32_t> count = ReadNumber(key, "PassesCount");
    if (!description || !count || static_cast<std::int32_t>(*count) < 0) {
        return nullptr;
    }
    auto algorithm = std::make_unique<ShredAlgorithm>();
    algorithm->Name = name;
    algorithm->Description = std::move(*description);
    algorithm->PassesCount = static_cast<std::int32_t>(*count);
    algorithm->IsCustom = true;
    for (std::int32_t p = 0; p < algorithm->PassesCount; ++p) {
        std::optional<ShredPass> pass = ReadPass(key, p);
        if (!pass) {
            return nullptr;
        }
        algorithm->Passes.push_back(std::move(*pass));
    }
    return algorithm;
}

}  // namespace

std::vector<std::unique_ptr<ShredAlgorithm>> BuiltInAlgorithms() {
    std::vector<std::unique_ptr<ShredAlgorithm>> list;
    list.push_back(MakeAlgorithm("Quick Shred",
                                 "The fastest but the least secured data destruction algorithm.",
                                 {PatternPass({0x00})}));
    list.push_back(MakeAlgorithm(
        "U.S. Standard, DoD 5220.22-M",
        "U.S. Department of Defence specifies a triple pass overwrite algorithm in the DoD "
        "5220.22-M specification.",
        {KindPass(pass_kind::kRandom), KindPass(pass_kind::kComplement), KindPass(pass_kind::kRandom)}));
    list.push_back(MakeAlgorithm(
        "NAVSO P-5239-26 (RLL)",
        std::string(kNavsoText) +
            " If you are uncertain as to the drive encoding technique, use this pattern.",
        {PatternPass({0x01}), PatternPass({0x27, 0xFF, 0xFF, 0xFF}), KindPass(pass_kind::kRandom)}));
    list.push_back(MakeAlgorithm(
        "NAVSO P-5239-26 (MFM)",
        std::string(kNavsoText) + " This algorithm implements MFM pattern.",
        {PatternPass({0x01}), PatternPass({0x7F, 0xFF, 0xFF, 0xFF}), KindPass(pass_kind::kRandom)}));
    list.push_back(MakeAlgorithm(
        "German Standard, VSITR",
        "According to VSITR (instruction #11, 29th, Nov. 1999), issued by Bundesamt fuer "
        "Sicherheit in der Informationstechnik (BSI), each sector will be overwritten with three "
        "alternating patterns of 00 and FF and in last pass with AA.",
        {PatternPass({0x00}), PatternPass({0xFF}), PatternPass({0x00}), PatternPass({0xFF}),
         PatternPass({0x00}), PatternPass({0xFF}), PatternPass({0xAA})}));
    return list;
}

std::vector<std::unique_ptr<ShredAlgorithm>> ReadCustomAlgorithms() {
    std::vector<std::unique_ptr<ShredAlgorithm>> list;
    reg::Key algorithms = reg::root(reg::Root::CurrentUser).open(kAlgorithmsKey, reg::Access::All);
    if (!algorithms) {
        return list;
    }
    reg::KeyInfo info;
    algorithms.queryInfo(info);
    const std::uint32_t bufferSize = info.maxSubKeyNameLength + 1;
    std::string name(bufferSize, '\0');
    for (std::uint32_t index = 0;; ++index) {
        std::uint32_t length = bufferSize;
        if (algorithms.enumSubKey(index, name.data(), &length) != reg::Status::Success) {
            break;
        }
        if (auto algorithm = ReadAlgorithm(algorithms, std::string(name.data(), length))) {
            list.push_back(std::move(algorithm));
        }
    }
    return list;
}

bool IsStorableAlgorithmName(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

bool WriteCustomAlgorithm(const ShredAlgorithm& algorithm) {
    if (!IsStorableAlgorithmName(algorithm.Name)) {
        return false;
    }
    reg::Key product = reg::root(reg::Root::CurrentUser).open(kProductKey, reg::Access::All);
    if (!product) {
        return false;
    }
    reg::Key algorithms = product.create("Algorithms");
    if (!algorithms) {
        return false;
    }
    reg::Key key = algorithms.create(algorithm.Name);
    if (!key) {
        return false;
    }
    // The texts are stored without a terminating zero byte.
    if (key.setValue("Description", reg::ValueType::String, algorithm.Description) !=
            reg::Status::Success ||
        key.setDword("PassesCount", static_cast<std::uint32_t>(algorithm.PassesCount)) !=
            reg::Status::Success) {
        return false;
    }
    std::int32_t number = 0;
    for (const ShredPass& pass : algorithm.Passes) {
        reg::Key passKey = key.create(Numbered("Pass %d", number++));
        if (!passKey) {
            return false;
        }
        const char* write = pass.Kind == pass_kind::kRandom       ? "Random"
                            : pass.Kind == pass_kind::kComplement ? "Complement"
                                                                : "Pattern";
        if (passKey.setValue("write", reg::ValueType::String, write) != reg::Status::Success) {
            return false;
        }
        if (std::strcmp(write, "Pattern") != 0) {
            continue;
        }
        if (passKey.setDword("Pattern Length", static_cast<std::uint32_t>(pass.PatternLength)) !=
            reg::Status::Success) {
            return false;
        }
        for (std::int32_t i = 0;
             i < pass.PatternLength && i < static_cast<std::int32_t>(pass.Pattern.size()); ++i) {
            if (passKey.setDword(Numbered("Byte %d", i), pass.Pattern[i]) != reg::Status::Success) {
                return false;
            }
        }
    }
    return true;
}

DeleteResult DeleteCustomAlgorithm(std::string_view name) {
    reg::Key algorithms = reg::root(reg::Root::CurrentUser).open(kAlgorithmsKey, reg::Access::All);
    if (!algorithms) {
        return DeleteResult::NotFound;
    }
    std::string subKey;
    for (std::uint32_t index = 0; algorithms.enumSubKey(index, subKey) == reg::Status::Success;
         ++index) {
        if (subKey == name) {
            return algorithms.deleteTree(subKey) == reg::Status::Success ? DeleteResult::Deleted
                                                                         : DeleteResult::Failed;
        }
    }
    return DeleteResult::NotFound;
}

void FillPassBuffer(std::uint8_t* buffer, PassFill mode, const std::uint8_t* pattern,
                    std::int32_t patternLength) {
    switch (mode) {
        case PassFill::Pattern:
            if (pattern == nullptr || patternLength <= 0) {
                std::memset(buffer, 0, kPassBufferSize);
                return;
            }
            for (std::size_t at = 0; at < kPassBufferSize;) {
                std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(patternLength),
                                                      kPassBufferSize - at);
                std::memcpy(buffer + at, pattern, n);
                at += n;
            }
            return;
        case PassFill::Random:
            for (std::size_t i = 0; i < kPassBufferSize; ++i) {
                buffer[i] = static_cast<std::uint8_t>(std::rand() & 0xFF);
            }
            return;
        case PassFill::Complement:
            for (std::size_t i = 0; i < kPassBufferSize; ++i) {
                buffer[i] = static_cast<std::uint8_t>(~buffer[i]);
            }
            return;
    }
}

std::string FormatPatternByte(std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0xF]};
}

PassFill FillOf(const ShredPass& pass) {
    switch (pass.Kind) {
        case pass_kind::kRandom:
            return PassFill::Random;
        case pass_kind::kComplement:
            return PassFill::Complement;
        default:
            return PassFill::Pattern;
    }
}

}  // namespace wipewell
