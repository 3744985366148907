#pragma once

// What the fuzz targets share. Each target defines LLVMFuzzerTestOneInput; libFuzzer drives it in the fuzz build, and
// replay_main.cpp feeds it the kept inputs in the others.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace DodazOreduz::Fuzz {

// Separates the files of an input that stands for several.
inline constexpr std::string_view kPartSeparator = "\n=====\n";

// The input as text.
inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The first `count` pieces between separators; missing ones are empty, and the last takes the rest.
std::vector<std::string_view> Parts(std::string_view input, size_t count);

// The first byte picks one of `choices` readers; it is removed from `input`.
size_t TakeChoice(std::string_view& input, size_t choices);

// A folder of this process's own, which is removed at exit. Readers that take a path read copies written there.
const std::string& Scratch();

// Writes the bytes to `name` in Scratch() and returns the path.
std::string WriteScratch(const std::string& name, std::string_view bytes);

}  // namespace DodazOreduz::Fuzz
