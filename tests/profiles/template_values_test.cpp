// The numbers of the built-in templates as a profile made from each one carries them: the device limits, the
// preprocessor settings and both parameter blocks, typed from the templates' tables.
#include <cstring>
#include <string>

#include "tests/profiles/registered_module.h"

namespace {

using test::As;

// Holds two table values that belong together, so a row can write {16, 176} instead of two named
// members. It is an aggregate with no check that low is below high, and several members use it for
// pairs that are not a range at all; their comments then say what comes first and second.
template <class T>
struct Range {
    T low, high;
};

// The expected numbers for the video part of a ConstraintsBlock, together with its subtitle track
// count and permission flags, which ExpectLimits finds in other sub-blocks of the same structure.
// Every value is compared for equality, so a template whose table changes needs the same change in
// its row.
struct VideoLimits {
    Range<LONG> width, height, bitrate;
    LONG average_bitrate, peak_bitrate, vbv_size, max_mv;
    // Here low is the maximum and high is the default, the reverse of what the names suggest. {30,
    // 0} therefore expects a maximum of 30 and a default of 0; the 0 is a value to be matched like
    // any other and does not switch the comparison off.
    Range<double> fps;  // maximum, default
    double bits_per_sample;
    // One character per flag, compared as a whole with the string that Bits builds. "0000111000"
    // expects only the fifth, sixth and seventh flags to be set, so bMPEGQuantization and
    // bResyncMarkers, the first and last, are off.
    const char* tools;  // bMPEGQuantization to bResyncMarkers, as 1 or 0
    // In the rows this is 32 where the seventh character of permissions, bSubtitles, is 1, and 0
    // where it is 0. The two are still compared separately, so change them together.
    LONG subtitle_tracks;
    // "100100011" reads as bMPEG4_SP, bLC_AAC, bChapters and bStreamable set and the others clear.
    // The third character, bH264, also tells which parameter block the test goes on to check for
    // that template.
    const char* permissions;  // bMPEG4_SP, bMPEG4_ASP, bH264, bLC_AAC, bHE_AAC, bPS, bSubtitles, bChapters, bStreamable
};

// The expected H.264 limits. Every row fills them in, including templates that do not permit
// H.264, because ExpectLimits compares this part without looking at the permissions. They are
// independent of VideoLimits: "Standard" has a minimum width of 176 there and 16 here.
struct AvcLimits {
    Range<LONG> width, height, bitrate;
    LONG average_bitrate, max_mv;
    Range<double> fps;  // maximum, default
    LONG gop, references, b_references;
    // The fewest and the most consecutive B-frames; {0, 0} expects none to be allowed and {0, 3}
    // up to three.
    Range<LONG> b_frames;
    double bits_per_sample;
    // The strings in the rows have 16 characters, the same number of flags that ExpectLimits
    // passes to Bits. A string of another length could never compare equal.
    const char* features;  // bFeature0 to bFeature21 in their order, as 1 or 0
};

// The expected limits of one audio codec, used for both lc and he and, with every number zero, for
// the set that no template fills.
struct AudioSet {
    LONG channels;
    // In defaults the low member is the bit rate and the high member the sample rate, so {40000,
    // 22050} means 40000 bit/s at 22050 Hz. The other two are true minimum and maximum pairs.
    Range<LONG> bitrate, sample_rate, defaults;  // defaults: bit rate, sample rate
    // The _multi pairs are zero in the rows with two channels and filled in those with six. spare
    // follows the same split in its second number, {96000, 0} against {96000, 192000}, and is
    // compared with lSpare1 and lSpare2. As in defaults, defaults_multi holds the bit rate first
    // and then the sample rate.
    Range<LONG> bitrate_multi, sample_rate_multi, defaults_multi, spare;
};

// The audio part of a row. Writing .he = {} sets all its numbers to zero, and the test then
// insists on those zeros instead of skipping the set.
struct Audio {
    LONG tracks, default_codec;
    AudioSet lc, he;
};

// The expected preprocessor settings, which are read one at a time through get_caps and not from a
// structure. Switches and their values are separate entries, so a value is expected even while its
// switch is off.
struct Preprocessor {
    // Switches hold -1 for on and 0 for off, because that is how a VARIANT_BOOL converts to a
    // number. Writing 1 for on would fail against a property that returns VARIANT_TRUE.
    SHORT automatic, resize;
    // Width first, then height. It need not equal the largest permitted size: "Sony HMP series"
    // expects 320 x 240 although its video limits reach 352 x 288.
    Range<LONG> size;
    LONG resize_method;
    SHORT frame_rate_on;
    // Expected whether or not frame_rate_on is set. "Portable" has the switch at 0 and still
    // expects 25 here.
    double frame_rate;
    SHORT pixel_aspect_on;
};

// The expected MPEG-4 parameters, compared with a copy of the block that get_params returns. All
// rows fill them in, the H.264 templates included, since the test checks this block for every
// profile.
struct Mpeg4Block {
    Range<LONG> size;
    // Equal to the width in each row, for example 720 for a 720 x 576 picture, so a change to
    // size.low normally needs the same change here.
    DWORD pitch;
    // Resolution divided by increment gives frames per second: {25, 1} is 25, and {30000, 1001} is
    // about 29.97. It is not tied to the preprocessor's frame rate; "Memory Stick Video (PSP)" has
    // {25, 1} here and 30 there.
    Range<DWORD> time_base;  // resolution, increment
    // Compared as one number with dwEncFlag, unlike VideoLimits::tools, which is a string of
    // separate flags.
    DWORD tools;
    DWORD max_mv;
    LONG bitrate, max_gop;
    // The size repeats video.vbv_size in each row. The occupancies in the table fit 33 percent of
    // the size rounded down to a multiple of 16: 131072 * 0.33 is 43253.76, which gives 43248.
    Range<LONG> vbv;  // size, occupancy
    // Cannot be taken over from video.peak_bitrate: "Memory Stick Video (PSP)" expects 4000000
    // here and 2000000 in its limits.
    LONG peak_bitrate;
    DWORD profile_level, object_type;
};

// The expected H.264 parameters, compared with the block read through GetEncoderParam. They are
// starting settings and not limits, so they can differ from AvcLimits: "HDTV - AVC" expects 2
// reference frames here while its limits allow 4.
struct H264Block {
    Range<LONG> size;
    LONG frame_rate;
    // The whole value is compared at once. The rows without B-frames hold 0x2326 and those with
    // three hold 0x10333E, so check this number too when b_frames changes.
    DWORD features;
    // The peak may lie above the limit in AvcLimits: "Standard - AVC" expects 6000000 here against
    // a maximum bit rate of 2000000 there. Take each number from the template's own table and do
    // not derive one from another.
    LONG bitrate, peak_bitrate, gop, references, b_frames, motion_range;
};

// One row of the table, for one built-in template. The position of a row matters as well as its
// name, since the test pairs row i with entry i of the collection. Designated initializers must
// follow the order of the members here, and a member that a row leaves out becomes zero, so a
// newly added member would be expected as zero until each row names it. Strings are plain pointers
// so that the table can be constexpr.
struct Template {
    const char* name;
    VideoLimits video;
    AvcLimits avc;
    Audio audio;
    Preprocessor preprocessor;
    Mpeg4Block mpeg4;
    // Rows without H.264 leave this out. The resulting zeros are never compared, because the test
    // calls ExpectH264Block only for a profile whose bH264 flag is set.
    H264Block h264;  // applied only to the templates whose limits name H.264
};

// clang-format off
constexpr Template kTemplates[] = {
    {.name = "Mobile",
     .video = {.width = {16, 176}, .height = {16, 144}, .bitrate = {12000, 400000}, .average_bitrate = 128000,
               .peak_bitrate = 400000, .vbv_size = 32768, .max_mv = 16, .fps = {15, 15}, .bits_per_sample = 0.2,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "100100011"},
     .avc = {.width = {16, 176}, .height = {16, 144}, .bitrate = {12000, 256000}, .average_bitrate = 100000,
             .max_mv = 32, .fps = {15, 15}, .gop = 150, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.15, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {12000, 96000},
               .sample_rate = {8000, 32000}, .defaults = {40000, 22050}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {176, 144}, .resize_method = 0, .frame_rate_on = 0,
                      .frame_rate = 15, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {176, 144}, .pitch = 176, .time_base = {15, 1}, .tools = 14341, .max_mv = 16, .bitrate = 56000,
               .max_gop = 300, .vbv = {32768, 10800}, .peak_bitrate = 400000, .profile_level = 8, .object_type = 1}},
    {.name = "Portable",
     .video = {.width = {16, 352}, .height = {16, 288}, .bitrate = {12000, 2000000}, .average_bitrate = 512000,
               .peak_bitrate = 2000000, .vbv_size = 131072, .max_mv = 32, .fps = {30, 0}, .bits_per_sample = 0.2,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "100100011"},
     .avc = {.width = {16, 352}, .height = {16, 288}, .bitrate = {12000, 500000}, .average_bitrate = 320000,
             .max_mv = 64, .fps = {30, 30}, .gop = 300, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.13, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {12000, 128000},
               .sample_rate = {8000, 32000}, .defaults = {64000, 32000}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {352, 288}, .resize_method = 0, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {352, 288}, .pitch = 352, .time_base = {25, 1}, .tools = 14341, .max_mv = 32,
               .bitrate = 320000, .max_gop = 300, .vbv = {131072, 43248}, .peak_bitrate = 2000000, .profile_level = 8,
               .object_type = 1}},
    {.name = "Standard",
     .video = {.width = {176, 720}, .height = {144, 576}, .bitrate = {64000, 4000000}, .average_bitrate = 1500000,
               .peak_bitrate = 4000000, .vbv_size = 393216, .max_mv = 128, .fps = {30, 0}, .bits_per_sample = 0.18,
               .tools = "0011111000", .subtitle_tracks = 32, .permissions = "110100111"},
     .avc = {.width = {16, 720}, .height = {16, 576}, .bitrate = {64000, 2000000}, .average_bitrate = 780000,
             .max_mv = 128, .fps = {30, 30}, .gop = 300, .references = 2, .b_references = 5, .b_frames = {0, 3},
             .bits_per_sample = 0.12, .features = "0111111111000010"},
     .audio = {.tracks = 8, .default_codec = 0, .lc = {.channels = 2, .bitrate = {12000, 448000},
               .sample_rate = {8000, 48000}, .defaults = {80000, 44100}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {720, 576}, .resize_method = 0, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {720, 576}, .pitch = 720, .time_base = {25, 1}, .tools = 14365, .max_mv = 64,
               .bitrate = 780000, .max_gop = 300, .vbv = {393216, 129760}, .peak_bitrate = 4000000,
               .profile_level = 245, .object_type = 17}},
    {.name = "Cinema",
     .video = {.width = {352, 1280}, .height = {288, 720}, .bitrate = {256000, 15000000}, .average_bitrate = 9800000,
               .peak_bitrate = 15000000, .vbv_size = 2097152, .max_mv = 1024, .fps = {30, 0}, .bits_per_sample = 0.18,
               .tools = "1111111011", .subtitle_tracks = 32, .permissions = "110100111"},
     .avc = {.width = {16, 1280}, .height = {16, 720}, .bitrate = {256000, 8000000}, .average_bitrate = 2000000,
             .max_mv = 256, .fps = {60, 30}, .gop = 300, .references = 3, .b_references = 8, .b_frames = {0, 3},
             .bits_per_sample = 0.11, .features = "0111111111100010"},
     .audio = {.tracks = 8, .default_codec = 0, .lc = {.channels = 6, .bitrate = {12000, 448000},
               .sample_rate = {8000, 48000}, .defaults = {128000, 48000}, .bitrate_multi = {40000, 640000},
               .sample_rate_multi = {8000, 48000}, .defaults_multi = {256000, 48000}, .spare = {96000, 192000}},
               .he = {}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {1280, 720}, .resize_method = 0, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {1280, 720}, .pitch = 1280, .time_base = {25, 1}, .tools = 14365, .max_mv = 64,
               .bitrate = 4000000, .max_gop = 300, .vbv = {2097152, 692048}, .peak_bitrate = 15000000,
               .profile_level = 245, .object_type = 17}},
    {.name = "High Definition TV",
     .video = {.width = {720, 1920}, .height = {576, 1080}, .bitrate = {512000, 30000000}, .average_bitrate = 9800000,
               .peak_bitrate = 30000000, .vbv_size = 2097152, .max_mv = 1024, .fps = {30, 0}, .bits_per_sample = 0.18,
               .tools = "1111111111", .subtitle_tracks = 32, .permissions = "110110111"},
     .avc = {.width = {16, 1920}, .height = {16, 1080}, .bitrate = {512000, 16000000}, .average_bitrate = 4000000,
             .max_mv = 256, .fps = {60, 30}, .gop = 300, .references = 4, .b_references = 16, .b_frames = {0, 3},
             .bits_per_sample = 0.11, .features = "0111111111100010"},
     .audio = {.tracks = 8, .default_codec = 1, .lc = {.channels = 6, .bitrate = {12000, 448000},
               .sample_rate = {8000, 48000}, .defaults = {160000, 48000}, .bitrate_multi = {40000, 640000},
               .sample_rate_multi = {8000, 48000}, .defaults_multi = {320000, 48000}, .spare = {96000, 192000}},
               .he = {.channels = 6, .bitrate = {12000, 128000}, .sample_rate = {8000, 48000},
               .defaults = {96000, 48000}, .bitrate_multi = {96000, 256000}, .sample_rate_multi = {44100, 48000},
               .defaults_multi = {192000, 48000}, .spare = {96000, 192000}}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {1920, 1080}, .resize_method = 0, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {1920, 1080}, .pitch = 1920, .time_base = {25, 1}, .tools = 14396, .max_mv = 64,
               .bitrate = 8000000, .max_gop = 300, .vbv = {2097152, 692048}, .peak_bitrate = 30000000,
               .profile_level = 245, .object_type = 17}},
    {.name = "Mobile - AVC",
     .video = {.width = {16, 176}, .height = {16, 144}, .bitrate = {12000, 400000}, .average_bitrate = 128000,
               .peak_bitrate = 400000, .vbv_size = 32768, .max_mv = 16, .fps = {15, 15}, .bits_per_sample = 0.2,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "001110011"},
     .avc = {.width = {16, 176}, .height = {16, 144}, .bitrate = {12000, 256000}, .average_bitrate = 100000,
             .max_mv = 32, .fps = {15, 15}, .gop = 150, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.15, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {12000, 96000},
               .sample_rate = {8000, 32000}, .defaults = {40000, 22050}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {.channels = 2,
               .bitrate = {12000, 56000}, .sample_rate = {8000, 32000}, .defaults = {24000, 22050},
               .bitrate_multi = {0, 0}, .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {176, 144}, .resize_method = 7, .frame_rate_on = 0,
                      .frame_rate = 15, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {176, 144}, .pitch = 176, .time_base = {15, 1}, .tools = 14341, .max_mv = 16, .bitrate = 56000,
               .max_gop = 300, .vbv = {32768, 10800}, .peak_bitrate = 400000, .profile_level = 8, .object_type = 1},
     .h264 = {.size = {176, 144}, .frame_rate = 15, .features = 0x2326, .bitrate = 56000, .peak_bitrate = 256000,
              .gop = 150, .references = 1, .b_frames = 0, .motion_range = 32}},
    {.name = "Portable - AVC",
     .video = {.width = {16, 352}, .height = {16, 288}, .bitrate = {12000, 2000000}, .average_bitrate = 512000,
               .peak_bitrate = 2000000, .vbv_size = 131072, .max_mv = 32, .fps = {30, 0}, .bits_per_sample = 0.2,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "001110011"},
     .avc = {.width = {16, 352}, .height = {16, 288}, .bitrate = {12000, 500000}, .average_bitrate = 320000,
             .max_mv = 64, .fps = {30, 30}, .gop = 300, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.13, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {12000, 128000},
               .sample_rate = {8000, 32000}, .defaults = {64000, 32000}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {.channels = 2,
               .bitrate = {12000, 80000}, .sample_rate = {8000, 32000}, .defaults = {32000, 32000},
               .bitrate_multi = {0, 0}, .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {352, 288}, .resize_method = 7, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {352, 288}, .pitch = 352, .time_base = {25, 1}, .tools = 14341, .max_mv = 32,
               .bitrate = 320000, .max_gop = 300, .vbv = {131072, 43248}, .peak_bitrate = 2000000, .profile_level = 8,
               .object_type = 1},
     .h264 = {.size = {352, 288}, .frame_rate = 30, .features = 0x2326, .bitrate = 320000, .peak_bitrate = 1500000,
              .gop = 300, .references = 1, .b_frames = 0, .motion_range = 64}},
    {.name = "Standard - AVC",
     .video = {.width = {176, 720}, .height = {144, 576}, .bitrate = {64000, 4000000}, .average_bitrate = 1500000,
               .peak_bitrate = 4000000, .vbv_size = 393216, .max_mv = 128, .fps = {30, 0}, .bits_per_sample = 0.18,
               .tools = "0011111000", .subtitle_tracks = 32, .permissions = "001110111"},
     .avc = {.width = {16, 720}, .height = {16, 576}, .bitrate = {64000, 2000000}, .average_bitrate = 780000,
             .max_mv = 128, .fps = {30, 30}, .gop = 300, .references = 2, .b_references = 5, .b_frames = {0, 3},
             .bits_per_sample = 0.12, .features = "0111111111000010"},
     .audio = {.tracks = 8, .default_codec = 1, .lc = {.channels = 6, .bitrate = {12000, 448000},
               .sample_rate = {8000, 48000}, .defaults = {80000, 48000}, .bitrate_multi = {40000, 640000},
               .sample_rate_multi = {8000, 48000}, .defaults_multi = {224000, 48000}, .spare = {96000, 192000}},
               .he = {.channels = 6, .bitrate = {12000, 128000}, .sample_rate = {32000, 48000},
               .defaults = {64000, 48000}, .bitrate_multi = {96000, 256000}, .sample_rate_multi = {44100, 48000},
               .defaults_multi = {128000, 48000}, .spare = {96000, 192000}}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {720, 576}, .resize_method = 7, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {720, 576}, .pitch = 720, .time_base = {25, 1}, .tools = 14365, .max_mv = 64,
               .bitrate = 780000, .max_gop = 300, .vbv = {393216, 129760}, .peak_bitrate = 4000000,
               .profile_level = 245, .object_type = 17},
     .h264 = {.size = {720, 576}, .frame_rate = 30, .features = 0x10333E, .bitrate = 780000, .peak_bitrate = 6000000,
              .gop = 300, .references = 1, .b_frames = 3, .motion_range = 128}},
    {.name = "Cinema - AVC",
     .video = {.width = {352, 1280}, .height = {288, 720}, .bitrate = {256000, 15000000}, .average_bitrate = 9800000,
               .peak_bitrate = 15000000, .vbv_size = 2097152, .max_mv = 1024, .fps = {30, 0}, .bits_per_sample = 0.18,
               .tools = "1111111011", .subtitle_tracks = 32, .permissions = "001110111"},
     .avc = {.width = {16, 1280}, .height = {16, 720}, .bitrate = {256000, 8000000}, .average_bitrate = 2000000,
             .max_mv = 256, .fps = {60, 30}, .gop = 300, .references = 3, .b_references = 8, .b_frames = {0, 3},
             .bits_per_sample = 0.11, .features = "0111111111100010"},
     .audio = {.tracks = 8, .default_codec = 1, .lc = {.channels = 6, .bitrate = {12000, 448000},
               .sample_rate = {8000, 48000}, .defaults = {128000, 48000}, .bitrate_multi = {40000, 640000},
               .sample_rate_multi = {8000, 48000}, .defaults_multi = {256000, 48000}, .spare = {96000, 192000}},
               .he = {.channels = 6, .bitrate = {12000, 128000}, .sample_rate = {32000, 48000},
               .defaults = {80000, 48000}, .bitrate_multi = {96000, 256000}, .sample_rate_multi = {44100, 48000},
               .defaults_multi = {160000, 48000}, .spare = {96000, 192000}}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {1280, 720}, .resize_method = 7, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {1280, 720}, .pitch = 1280, .time_base = {25, 1}, .tools = 14365, .max_mv = 64,
               .bitrate = 4000000, .max_gop = 300, .vbv = {2097152, 692048}, .peak_bitrate = 15000000,
               .profile_level = 245, .object_type = 17},
     .h264 = {.size = {1280, 720}, .frame_rate = 30, .features = 0x10333E, .bitrate = 2000000,
              .peak_bitrate = 24000000, .gop = 300, .references = 2, .b_frames = 3, .motion_range = 256}},
    {.name = "HDTV - AVC",
     .video = {.width = {720, 1920}, .height = {576, 1080}, .bitrate = {512000, 30000000}, .average_bitrate = 9800000,
               .peak_bitrate = 30000000, .vbv_size = 2097152, .max_mv = 1024, .fps = {30, 0}, .bits_per_sample = 0.18,
               .tools = "1111111111", .subtitle_tracks = 32, .permissions = "001110111"},
     .avc = {.width = {16, 1920}, .height = {16, 1080}, .bitrate = {512000, 16000000}, .average_bitrate = 4000000,
             .max_mv = 256, .fps = {60, 30}, .gop = 300, .references = 4, .b_references = 16, .b_frames = {0, 3},
             .bits_per_sample = 0.11, .features = "0111111111100010"},
     .audio = {.tracks = 8, .default_codec = 1, .lc = {.channels = 6, .bitrate = {12000, 448000},
               .sample_rate = {8000, 48000}, .defaults = {160000, 48000}, .bitrate_multi = {40000, 640000},
               .sample_rate_multi = {8000, 48000}, .defaults_multi = {320000, 48000}, .spare = {96000, 192000}},
               .he = {.channels = 6, .bitrate = {12000, 128000}, .sample_rate = {32000, 48000},
               .defaults = {96000, 48000}, .bitrate_multi = {96000, 256000}, .sample_rate_multi = {44100, 48000},
               .defaults_multi = {192000, 48000}, .spare = {96000, 192000}}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {1920, 1080}, .resize_method = 7, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {1920, 1080}, .pitch = 1920, .time_base = {25, 1}, .tools = 14396, .max_mv = 64,
               .bitrate = 8000000, .max_gop = 300, .vbv = {2097152, 692048}, .peak_bitrate = 30000000,
               .profile_level = 245, .object_type = 17},
     .h264 = {.size = {1920, 1080}, .frame_rate = 30, .features = 0x10333E, .bitrate = 4000000,
              .peak_bitrate = 36000000, .gop = 300, .references = 2, .b_frames = 3, .motion_range = 256}},
    {.name = "Sony HMP series",
     .video = {.width = {16, 352}, .height = {16, 288}, .bitrate = {400000, 2000000}, .average_bitrate = 1000000,
               .peak_bitrate = 2000000, .vbv_size = 131072, .max_mv = 32, .fps = {60, 0}, .bits_per_sample = 0.18,
               .tools = "0011111001", .subtitle_tracks = 0, .permissions = "110100000"},
     .avc = {.width = {16, 352}, .height = {16, 288}, .bitrate = {12000, 500000}, .average_bitrate = 320000,
             .max_mv = 64, .fps = {30, 30}, .gop = 300, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.13, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {64000, 160000},
               .sample_rate = {24000, 48000}, .defaults = {128000, 44100}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = -1, .resize = -1, .size = {320, 240}, .resize_method = 0, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = 0},
     .mpeg4 = {.size = {320, 240}, .pitch = 320, .time_base = {25, 1}, .tools = 14341, .max_mv = 64,
               .bitrate = 1000000, .max_gop = 300, .vbv = {131072, 43248}, .peak_bitrate = 2000000,
               .profile_level = 8, .object_type = 1}},
    {.name = "Memory Stick Video (PSP)",
     .video = {.width = {160, 480}, .height = {112, 272}, .bitrate = {96000, 768000}, .average_bitrate = 640000,
               .peak_bitrate = 2000000, .vbv_size = 131072, .max_mv = 32, .fps = {30, 30}, .bits_per_sample = 0.2,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "100100000"},
     .avc = {.width = {16, 352}, .height = {16, 288}, .bitrate = {12000, 500000}, .average_bitrate = 320000,
             .max_mv = 64, .fps = {30, 30}, .gop = 300, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.13, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {32000, 128000},
               .sample_rate = {24000, 24000}, .defaults = {64000, 24000}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = 0, .resize = -1, .size = {320, 240}, .resize_method = 0, .frame_rate_on = -1,
                      .frame_rate = 30, .pixel_aspect_on = -1},
     .mpeg4 = {.size = {320, 240}, .pitch = 320, .time_base = {25, 1}, .tools = 14341, .max_mv = 64,
               .bitrate = 640000, .max_gop = 100, .vbv = {131072, 43248}, .peak_bitrate = 4000000, .profile_level = 8,
               .object_type = 1}},
    {.name = "Memory Stick Video",
     .video = {.width = {160, 640}, .height = {112, 480}, .bitrate = {96000, 3000000}, .average_bitrate = 1000000,
               .peak_bitrate = 3000000, .vbv_size = 131072, .max_mv = 32, .fps = {30, 30}, .bits_per_sample = 0.19,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "100100000"},
     .avc = {.width = {16, 352}, .height = {16, 288}, .bitrate = {12000, 500000}, .average_bitrate = 320000,
             .max_mv = 64, .fps = {30, 30}, .gop = 300, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.13, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {32000, 128000},
               .sample_rate = {24000, 24000}, .defaults = {64000, 24000}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = 0, .resize = -1, .size = {640, 480}, .resize_method = 0, .frame_rate_on = -1,
                      .frame_rate = 30, .pixel_aspect_on = -1},
     .mpeg4 = {.size = {640, 480}, .pitch = 640, .time_base = {30000, 1001}, .tools = 14341, .max_mv = 64,
               .bitrate = 1000000, .max_gop = 100, .vbv = {131072, 43248}, .peak_bitrate = 3000000,
               .profile_level = 8, .object_type = 1}},
    {.name = "iPod Video",
     .video = {.width = {16, 480}, .height = {16, 480}, .bitrate = {12000, 2500000}, .average_bitrate = 512000,
               .peak_bitrate = 2500000, .vbv_size = 131072, .max_mv = 32, .fps = {30, 0}, .bits_per_sample = 0.2,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "100100011"},
     .avc = {.width = {16, 320}, .height = {16, 240}, .bitrate = {16000, 768000}, .average_bitrate = 320000,
             .max_mv = 128, .fps = {30, 30}, .gop = 300, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.13, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {16000, 160000},
               .sample_rate = {8000, 48000}, .defaults = {64000, 44100}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {480, 480}, .resize_method = 0, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = -1},
     .mpeg4 = {.size = {480, 480}, .pitch = 480, .time_base = {25, 1}, .tools = 14341, .max_mv = 32,
               .bitrate = 320000, .max_gop = 300, .vbv = {131072, 43248}, .peak_bitrate = 2500000, .profile_level = 8,
               .object_type = 1}},
    {.name = "iPod Video - AVC",
     .video = {.width = {16, 480}, .height = {16, 480}, .bitrate = {12000, 2500000}, .average_bitrate = 512000,
               .peak_bitrate = 2500000, .vbv_size = 131072, .max_mv = 32, .fps = {30, 0}, .bits_per_sample = 0.2,
               .tools = "0000111000", .subtitle_tracks = 0, .permissions = "001110011"},
     .avc = {.width = {16, 320}, .height = {16, 240}, .bitrate = {16000, 768000}, .average_bitrate = 320000,
             .max_mv = 128, .fps = {30, 30}, .gop = 300, .references = 1, .b_references = 0, .b_frames = {0, 0},
             .bits_per_sample = 0.13, .features = "0110011101000000"},
     .audio = {.tracks = 1, .default_codec = 0, .lc = {.channels = 2, .bitrate = {16000, 160000},
               .sample_rate = {8000, 48000}, .defaults = {64000, 44100}, .bitrate_multi = {0, 0},
               .sample_rate_multi = {0, 0}, .defaults_multi = {0, 0}, .spare = {96000, 0}}, .he = {}},
     .preprocessor = {.automatic = -1, .resize = 0, .size = {320, 240}, .resize_method = 7, .frame_rate_on = 0,
                      .frame_rate = 25, .pixel_aspect_on = -1},
     .mpeg4 = {.size = {352, 288}, .pitch = 352, .time_base = {25, 1}, .tools = 14341, .max_mv = 32,
               .bitrate = 320000, .max_gop = 300, .vbv = {131072, 43248}, .peak_bitrate = 2000000, .profile_level = 8,
               .object_type = 1},
     .h264 = {.size = {320, 240}, .frame_rate = 30, .features = 0x2326, .bitrate = 320000, .peak_bitrate = 768000,
              .gop = 300, .references = 1, .b_frames = 0, .motion_range = 64}},
};
// clang-format on

std::string Bits(const BOOL* first, size_t count) {
    // Turns a run of flags into text, so that a single comparison covers them all and a failure
    // prints both patterns side by side. The flags must be neighbouring BOOL members in
    // declaration order: the function gets only the address of the first one and steps through
    // memory from there.
    std::string bits;
    // Any nonzero BOOL counts as set, so 1 and -1 both give '1'. The flags 0, 1, -1 become "011".
    for (size_t i = 0; i < count; ++i) bits += first[i] ? '1' : '0';
    return bits;
}

// Compares each member of one codec's limits. All checks are EXPECT, so one wrong number does not
// hide the next, and a failure names the member. It does not say which codec was being compared;
// the values or the order of the failures have to tell.
void ExpectAudioSet(const AudioSet& expected, const AudioLimits& set) {
    EXPECT_EQ(expected.channels, set.lMaxChannels);
    EXPECT_EQ(expected.bitrate.low, set.lMinBitrate);
    EXPECT_EQ(expected.bitrate.high, set.lMaxBitrate);
    EXPECT_EQ(expected.sample_rate.low, set.lMinSampleRate);
    EXPECT_EQ(expected.sample_rate.high, set.lMaxSampleRate);
    // The pair is not a range: low carries the default bit rate and high the default sample rate.
    // The same holds for defaults_multi below.
    EXPECT_EQ(expected.defaults.low, set.lDefaultBitrate);
    EXPECT_EQ(expected.defaults.high, set.lDefaultSampleRate);
    EXPECT_EQ(expected.bitrate_multi.low, set.lMinBitrateMulti);
    EXPECT_EQ(expected.bitrate_multi.high, set.lMaxBitrateMulti);
    EXPECT_EQ(expected.sample_rate_multi.low, set.lMinSampleRateMulti);
    EXPECT_EQ(expected.sample_rate_multi.high, set.lMaxSampleRateMulti);
    EXPECT_EQ(expected.defaults_multi.low, set.lDefaultBitrateMulti);
    EXPECT_EQ(expected.defaults_multi.high, set.lDefaultSampleRateMulti);
    EXPECT_EQ(expected.spare.low, set.lSpare1);
    EXPECT_EQ(expected.spare.high, set.lSpare2);
}

// Compares the complete set of device limits that the test has already fetched from the profile.
// The parts are checked in the order video, subtitles, permissions, H.264 and audio, and none of
// the checks stops the others.
void ExpectLimits(const Template& expected, const ConstraintsBlock& limits) {
    const VideoConstraints& video = limits.video;
    // The same in every template, so the table has no column for it.
    EXPECT_EQ(1, video.lMaxTracks);
    EXPECT_EQ(expected.video.width.low, video.lMinWidth);
    EXPECT_EQ(expected.video.width.high, video.lMaxWidth);
    EXPECT_EQ(expected.video.height.low, video.lMinHeight);
    EXPECT_EQ(expected.video.height.high, video.lMaxHeight);
    EXPECT_EQ(expected.video.bitrate.low, video.lMinBitrate);
    EXPECT_EQ(expected.video.bitrate.high, video.lMaxBitrate);
    EXPECT_EQ(expected.video.average_bitrate, video.lAvgBitrate);
    EXPECT_EQ(expected.video.peak_bitrate, video.lMaxInstantaneousBitrate);
    EXPECT_EQ(expected.video.vbv_size, video.lMaxVBVBufferSize);
    EXPECT_EQ(expected.video.max_mv, video.lMaxMV);
    // low goes with the maximum and high with the default, as the member's comment says. Swapping
    // these two lines' members would still pass for {15, 15} but fail for {30, 0}.
    EXPECT_EQ(expected.video.fps.low, video.dMaximumFPS);
    EXPECT_EQ(expected.video.fps.high, video.dDefaultFPS);
    // An exact comparison of doubles, which works as long as the profile carries the same double
    // as the literal in the row. A value that had passed through a float would fail: 0.2f widened
    // to double is not 0.2.
    EXPECT_EQ(expected.video.bits_per_sample, video.dBitsPerSamplesRatio);
    // Reads ten flags starting at bMPEGQuantization, so the count must change with the length of
    // the strings in the rows. Because Bits returns a std::string, the comparison is by content
    // and not by pointer.
    EXPECT_EQ(expected.video.tools, Bits(&video.bMPEGQuantization, 10));
    EXPECT_EQ(expected.video.subtitle_tracks, limits.subpic.lMaxTracks);
    // Nine flags starting at bMPEG4_SP. The test later reads bH264 out of this same group to
    // choose its last check, so a wrong flag is reported here before it sends the test down the
    // other branch.
    EXPECT_EQ(expected.video.permissions, Bits(&limits.permisions.bMPEG4_SP, 9));

    // Checked for all templates, whether or not they permit H.264.
    const AvcConstraints& avc = limits.avc;
    EXPECT_EQ(expected.avc.width.low, avc.lMinWidth);
    EXPECT_EQ(expected.avc.width.high, avc.lMaxWidth);
    EXPECT_EQ(expected.avc.height.low, avc.lMinHeight);
    EXPECT_EQ(expected.avc.height.high, avc.lMaxHeight);
    EXPECT_EQ(expected.avc.bitrate.low, avc.lMinBitrate);
    EXPECT_EQ(expected.avc.bitrate.high, avc.lMaxBitrate);
    EXPECT_EQ(expected.avc.average_bitrate, avc.lAvgBitrate);
    EXPECT_EQ(expected.avc.max_mv, avc.lMaxMV);
    // Maximum and default again, not lowest and highest: {60, 30} expects a maximum of 60 and a
    // default of 30.
    EXPECT_EQ(expected.avc.fps.low, avc.dMaximumFPS);
    EXPECT_EQ(expected.avc.fps.high, avc.dDefaultFPS);
    EXPECT_EQ(expected.avc.gop, avc.lMaxGopSize);
    EXPECT_EQ(expected.avc.references, avc.lMaxReferenceFrames);
    EXPECT_EQ(expected.avc.b_references, avc.lMaxBReferenceFrames);
    EXPECT_EQ(expected.avc.b_frames.low, avc.lMinConsecutiveBFrames);
    EXPECT_EQ(expected.avc.b_frames.high, avc.lMaxConsecutiveBFrames);
    EXPECT_EQ(expected.avc.bits_per_sample, avc.dBitsPerSamplesRatio);
    // Sixteen flags starting at bFeature0, one for each character of the row's string.
    EXPECT_EQ(expected.avc.features, Bits(&avc.features.bFeature0, 16));

    EXPECT_EQ(expected.audio.tracks, limits.audio.lMaxTracks);
    EXPECT_EQ(expected.audio.default_codec, limits.audio.lDefaultCodec);
    // The two codecs are checked separately even when default_codec selects just one, and a set
    // that the row leaves empty must really be zero in the profile.
    ExpectAudioSet(expected.audio.lc, limits.audio.lcAAC);
    ExpectAudioSet(expected.audio.he, limits.audio.heAAC);
    // The empty braces make an AudioSet with every number zero, so this requires that no template
    // puts anything into the third set.
    ExpectAudioSet({}, limits.audio.other);
}

// Compares the preprocessor settings by asking the profile for each one by its index.
void ExpectPreprocessor(const Preprocessor& expected, IProfile* profile) {
    // Fetches one setting as a double, whatever type the property has. Switches, whole numbers and
    // the frame rate can then share one helper, and the conversion loses nothing because a double
    // holds every SHORT and LONG exactly.
    auto number = [&](tagPREPROC_CAPS index) {
        VARIANT value;
        // A VARIANT must be initialized before use; otherwise its type tag is whatever was on the
        // stack, and later calls could treat that as a value to be released.
        VariantInit(&value);
        profile->get_caps(index, &value);
        // Converts in place, which the function allows when source and destination are the same
        // variant. A VARIANT_TRUE turns into -1.0, which is why the rows write -1 for on.
        VariantChangeType(&value, &value, 0, VT_R8);
        // After the conversion the variant holds a plain double and owns no memory, so there is
        // nothing left to clear.
        return value.dblVal;
    };
    // The SHORT from the row is promoted to double for the comparison, so -1 matches -1.0.
    EXPECT_EQ(expected.automatic, number(PREPROC_AUTO));
    EXPECT_EQ(expected.resize, number(PREPROC_RESIZE));
    EXPECT_EQ(expected.size.low, number(PREPROC_WIDTH));
    EXPECT_EQ(expected.size.high, number(PREPROC_HEIGHT));
    EXPECT_EQ(expected.resize_method, number(PREPROC_RESIZE_METHOD));
    EXPECT_EQ(expected.frame_rate_on, number(PREPROC_FRAME_RATE));
    // The rate is compared apart from its switch on the line before: "Mobile" expects the switch
    // at 0 and the rate at 15.
    EXPECT_EQ(expected.frame_rate, number(PREPROC_FRAME_RATE_VAL));
    EXPECT_EQ(expected.pixel_aspect_on, number(PREPROC_PIXEL_RATIO));
    // The same in every template.
    EXPECT_EQ(0, number(PREPROC_DEINTERLACE));
    EXPECT_EQ(0, number(PREPROC_CROP));
    EXPECT_EQ(0, number(PREPROC_ASPECT_RATIO));
    // The aspect numbers are expected as 1 to 1 in each template, even in those where
    // pixel_aspect_on is -1.
    for (auto one : {PREPROC_ASPECT_WIDTH, PREPROC_ASPECT_HEIGHT, PREPROC_PIXEL_WIDTH, PREPROC_PIXEL_HEIGHT})
        EXPECT_EQ(1, number(one));
}

// Copies the block out of the profile, releases it and then compares the copy. It returns void
// because ASSERT_EQ leaves the function with a plain return; after such a failure the test itself
// carries on with its next check.
void ExpectMpeg4Block(const Mpeg4Block& expected, IProfile* profile) {
    // Receives a block that the profile allocates and the caller must free.
    LONG* block = nullptr;
    ASSERT_EQ(S_OK, profile->get_params(&block));
    OLE_IVRA_PARAMS params;
    // The interface hands the block out as LONG*, so its bytes are copied into the typed structure
    // instead of casting the pointer. The block must be at least sizeof params bytes long.
    std::memcpy(&params, block, sizeof params);
    // Freed with the COM allocator, as is the rule for memory handed to a caller across a COM
    // interface. Doing it before the comparisons is fine since they read only the copy, and no
    // later exit can then leak the block.
    CoTaskMemFree(block);
    EXPECT_EQ(expected.size.low, params.dwWidth);
    EXPECT_EQ(expected.size.high, params.dwHeight);
    EXPECT_EQ(expected.pitch, params.dwSourcePitch);
    // low is the resolution and high the increment, so the pair {30000, 1001} expects 30000 ticks
    // a second and 1001 ticks for each frame.
    EXPECT_EQ(expected.time_base.low, params.dwTimeIncRes);
    EXPECT_EQ(expected.time_base.high, params.dwTimeInc);
    EXPECT_EQ(expected.tools, params.dwEncFlag);
    EXPECT_EQ(expected.max_mv, params.dwMaxMvRange);
    EXPECT_EQ(expected.bitrate, params.dwBitRate);
    EXPECT_EQ(expected.max_gop, params.dwMaxGop);
    // low is the buffer size and high its occupancy; for "Mobile" these are 32768 and 10800.
    EXPECT_EQ(expected.vbv.low, params.sdwVbvBufSize);
    EXPECT_EQ(expected.vbv.high, params.sdwVbvOccupancy);
    EXPECT_EQ(expected.peak_bitrate, params.dwPeakBitRate);
    EXPECT_EQ(expected.profile_level, params.profileLevel);
    EXPECT_EQ(expected.object_type, params.objType);
    // The same in every template.
    EXPECT_EQ(2, params.dwPsyLevel);
    EXPECT_EQ(71303168u, params.dwQFlag);
    EXPECT_EQ(4u, params.rcMode);
}

// The default matrices of ISO/IEC 14496-2 (6.3.3), row by row.
constexpr BYTE kDefaultIntraMatrix[64] = {
    8,  17, 18, 19, 21, 23, 25, 27, 17, 18, 19, 21, 23, 25, 27, 28, 20, 21, 22, 23, 24, 26,
    28, 30, 21, 22, 23, 24, 26, 28, 30, 32, 22, 23, 24, 26, 28, 30, 32, 35, 23, 24, 26, 28,
    30, 32, 35, 38, 25, 26, 28, 30, 32, 35, 38, 41, 27, 28, 30, 32, 35, 38, 41, 45,
};
// Used with the intra matrix by ExpectDefaultMatrices, which compares all 64 bytes in the order
// written here. That order is rows from left to right and not the zigzag scan of the bitstream:
// the third value is 18, while a zigzag order would have 17 there, the start of the second row.
constexpr BYTE kDefaultInterMatrix[64] = {
    16, 17, 18, 19, 20, 21, 22, 23, 17, 18, 19, 20, 21, 22, 23, 24, 18, 19, 20, 21, 22, 23,
    24, 25, 19, 20, 21, 22, 23, 24, 26, 27, 20, 21, 22, 23, 25, 26, 27, 28, 21, 22, 23, 24,
    26, 27, 28, 30, 22, 23, 24, 26, 27, 28, 30, 31, 23, 24, 25, 27, 28, 30, 31, 33,
};

// A template carries no matrices of its own: an MPEG-4 profile gets the standard's, switched off.
void ExpectDefaultMatrices(IProfile* profile) {
    // The matrices are reached through a second interface of the same profile object, and As
    // returns a ComPtr that releases it at the end of the function.
    auto query = As<IProfileFormatQuery>(profile, IID_IProfileFormatQuery);
    // S_FALSE means no here and is itself a success code, so the exact value is compared. A
    // SUCCEEDED test could not tell it from S_OK.
    EXPECT_EQ(S_FALSE, query->HasCustomMatrices());
    // Both arrays start as zeros, which neither expected matrix contains, so a call that reports
    // success without filling them in fails the comparison below.
    BYTE intra[64] = {}, inter[64] = {};
    // The contents are worth comparing only if the call succeeded, so a failure leaves the
    // function here. Matrices come back although the profile has just said that it has no custom
    // ones.
    ASSERT_EQ(S_OK, query->GetMatrices(intra, inter));
    // Compares all 64 bytes at once. A failure shows only a nonzero result and not the position
    // that differs.
    EXPECT_EQ(0, std::memcmp(kDefaultIntraMatrix, intra, sizeof intra));
    EXPECT_EQ(0, std::memcmp(kDefaultInterMatrix, inter, sizeof inter));
}

// Reads the H.264 settings in two calls on one interface, where the first argument selects the
// structure to be filled. The test calls it only for profiles that permit H.264; the others have
// their matrices checked instead.
void ExpectH264Block(const H264Block& expected, IProfile* profile) {
    auto encoder = As<IProfileEncoderParams>(profile, IID_IProfileEncoderParams);
    // Zeroed first, so that a member the call does not write has a defined value in the
    // comparisons.
    orbu_params params{};
    // GetEncoderParam is given only the selector and an address, so the selector and the type of
    // the variable must match. ENCODER_PARAM_BLOCK goes with orbu_params and ENCODER_PARAM_EXTRA,
    // further down, with OrbuExtraParams.
    ASSERT_EQ(S_OK, encoder->GetEncoderParam(ENCODER_PARAM_BLOCK, &params));
    EXPECT_EQ(expected.size.low, params.nWidth);
    EXPECT_EQ(expected.size.high, params.nHeight);
    EXPECT_EQ(expected.frame_rate, params.nFrameRateNum);
    // An exact match of the whole number, so one differing bit fails the check.
    EXPECT_EQ(expected.features, params.Feature);
    EXPECT_EQ(expected.bitrate, params.nBitRate);
    EXPECT_EQ(expected.peak_bitrate, params.nMaxBitRate);
    EXPECT_EQ(expected.gop, params.nMaxGopSize);
    // The profile's own setting, not the device limit: "Cinema - AVC" expects 2 here while
    // ExpectLimits has compared 3 as the maximum.
    EXPECT_EQ(expected.references, params.nMaxReferenceFrames);
    EXPECT_EQ(expected.b_frames, params.nMaxConsecutiveBFrames);
    EXPECT_EQ(expected.motion_range, params.nMaxMotionRange);
    // The same in every template.
    EXPECT_EQ(6, params.Quality);
    EXPECT_EQ(6, params.RateMode);
    EXPECT_EQ(0, params.nMaxBitRatePictures);
    EXPECT_EQ(0, params.nVbvBufferSize);
    EXPECT_EQ(0, params.nMinGopSize);
    EXPECT_EQ(-2, params.nDeblockingStrength);
    EXPECT_EQ(1, params.isAdaptiveDeblocking);
    EXPECT_EQ(2, params.psychovisualLevel);
    EXPECT_EQ(0, params.nMaxBReferenceFrames);
    EXPECT_EQ(0, params.nMaxNumBytesPerSlice);
    EXPECT_EQ(0, params.isBlackAndWhite);
    EXPECT_EQ(1, params.isCartoon);
    // A separate structure with its own selector. It is fetched last, so if this second call
    // fails, the main block has already been compared in full.
    OrbuExtraParams extra{};
    ASSERT_EQ(S_OK, encoder->GetEncoderParam(ENCODER_PARAM_EXTRA, &extra));
    EXPECT_EQ(2, extra.lAutoDeblocking);
}

// Walks the collection and the table in step and compares each profile with the row at the same
// index. The helpers share nothing but the row and the profile, so a failure in one does not
// affect what the next one reads. An ASSERT in this body ends the whole test, whereas one inside a
// helper ends only that helper.
TEST(Templates, GiveTheirProfilesTheNumbersOfTheirDevicesAndSettings) {
    auto profiles = test::Create<IEnumProfiles>(CLSID_EnumProfiles, IID_IEnumProfiles);
    // Starts at 0, so if get_count left it untouched, the comparison with the table's size would
    // fail.
    LONG count = 0;
    profiles->get_count(&count);
    // Must hold before the loop runs, since count is also the limit for indexing kTemplates; a
    // larger collection would read past the end of the table. Adding a template therefore requires
    // a new row at the same position. The cast gives both sides the same signed type.
    ASSERT_EQ(LONG(std::size(kTemplates)), count);
    for (LONG index = 0; index < count; ++index) {
        const Template& expected = kTemplates[index];
        // Adds the template's name to each failure reported until the end of this pass, including
        // those from the helpers, whose own messages do not say which template they were checking.
        SCOPED_TRACE(expected.name);
        // Declared inside the loop, so each profile is released before the next one is fetched and
        // GetAddressOf always receives an empty pointer.
        test::ComPtr<IProfile> profile;
        ASSERT_EQ(S_OK, profiles->get_Profile(index, profile.GetAddressOf()));
        // Guards the pairing of row and entry: if the order differed, all later comparisons would
        // be against the wrong template, so the test stops here. The lambda turns the name into a
        // std::string in place and is called at once. Commas inside it must stay within
        // parentheses, or the macro would take them as separators between its arguments.
        ASSERT_EQ(expected.name, [&] {
            std::wstring name = test::NameOf(profile.Get());
            // Copies each wide character into a char without any conversion, which is correct only
            // for ASCII. The names in the table are all ASCII; one with other characters would
            // need a real conversion.
            return std::string(name.begin(), name.end());
        }());
        // Zeroed on each pass, so no number from the previous template can remain and make a
        // comparison pass.
        ConstraintsBlock limits{};
        // The temporary interface pointer is released at the end of this statement. The limits
        // remain usable because they were written into the local structure.
        As<IProfileConstraints>(profile.Get(), IID_IProfileConstraints)->GetConstraints(&limits);
        // Done first because it also verifies the permission flags on which the branch below
        // depends.
        ExpectLimits(expected, limits);
        ExpectPreprocessor(expected.preprocessor, profile.Get());
        ExpectMpeg4Block(expected.mpeg4, profile.Get());
        // Decided by the flag in the profile and not by the row. If the two disagree, ExpectLimits
        // has already reported it, and a row without H.264 numbers would then be compared as
        // zeros.
        if (limits.permisions.bH264) {
            ExpectH264Block(expected.h264, profile.Get());
        } else {
            // Profiles without H.264 have no such block to compare here, so their quantization
            // matrices are checked instead.
            ExpectDefaultMatrices(profile.Get());
        }
    }
}

}  // namespace
