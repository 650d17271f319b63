// The test mode draws every macroblock decision at random so that the stream reaches every path of the writers. Which
// lists the B macroblocks predict from is read back by FFmpeg from the stream itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/decoder_bridge.h"
#include "tests/support/preset_params.h"

namespace {

// Macroblocks of B pictures, as FFmpeg's macroblock-type map marks them: inter from list 0 only, list 1 only, both.
struct list_use {
    int list0_only = 0;
    int list1_only = 0;
    int both = 0;
};

std::string ffmpeg_mb_types(const std::vector<uint8_t>& stream) {
    char folder[] = "/tmp/orbu-mbtypes-XXXXXX";
    if (!mkdtemp(folder)) return {};
    const std::string in = std::string(folder) + "/stream.264", log = std::string(folder) + "/types.txt";
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    // Both paths lie inside the folder that mkdtemp made.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -threads 1 -debug mb_type -f h264 -i '" + in + "' -f null - 2> '" + log + "'";
    const int status = std::system(command.c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    std::remove(in.c_str());
    std::remove(log.c_str());
    rmdir(folder);
    return status == 0 ? text.str() : std::string();
}

list_use b_list_use(const std::string& map) {
    list_use use;
    std::istringstream lines(map);
    bool in_b_picture = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("New frame, type:") != std::string::npos) {
            in_b_picture = line.back() == 'B';
            continue;
        }
        const size_t start = line.find("] ");
        if (!in_b_picture || line.rfind("[h264", 0) != 0 || start == std::string::npos) continue;
        std::istringstream cells(line.substr(start + 2));
        for (std::string cell; cells >> cell;) {
            if (cell[0] == '>') ++use.list0_only;
            if (cell[0] == '<') ++use.list1_only;
            if (cell[0] == 'X') ++use.both;
        }
    }
    return use;
}

TEST(RandomDecision, PredictsBMacroblocksFromEitherListAloneAndFromBoth) {
    for (const bool cabac : {false, true}) {
        orbu_params p = preset_at(176, 144);
        p.Quality = ORBU_QUALITY_RANDOM;
        p.RateMode = ORBU_RATE_CONSTANT_QP;
        p.nQuantizer = 30;
        p.Feature = (FEATURE_DEFAULT & ~uint32_t{FEATURE_CABAC}) | (cabac ? uint32_t{FEATURE_CABAC} : 0u);
        p.nMaxConsecutiveBFrames = 2;
        p.nMinConsecutiveBFrames = 2;
        bridge_options o;
        o.scene = scene_kind::moving_shapes;
        o.pictures = 7;
        const bridge_result r = encode_and_decode(p, o);
        ASSERT_TRUE(r.decoded_equal) << r.failure;

        const std::string map = ffmpeg_mb_types(r.stream);
        ASSERT_FALSE(map.empty()) << "FFmpeg gave no macroblock-type map";
        const list_use use = b_list_use(map);
        EXPECT_GT(use.list0_only, 0) << "CABAC " << cabac;
        EXPECT_GT(use.list1_only, 0) << "CABAC " << cabac;
        EXPECT_GT(use.both, 0) << "CABAC " << cabac;
    }
}

}  // namespace
