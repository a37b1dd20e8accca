// The embedded knob film strips: their PNG form, their frames, and that they are what our
// generator draws.

#include "resources/KnobStrips.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

namespace
{
    // One row ties a strip's bytes to the size it must have; the file name also finds the
    // generator's copy in the last test.
    struct Strip
    {
        const char* fileName;
        const char* data;
        int size;
        int width, height;
    };

    std::vector<Strip> embeddedStrips()
    {
        // A height is the frame side times 31 frames: 38 * 31 = 1178 and 32 * 31 = 992. A change
        // of frame size must change both numbers.
        return { { "knob.png",       KnobStrips::knobPng,       KnobStrips::knobPngSize,       38, 1178 },
                 { "lfoKnob.png",    KnobStrips::lfoKnobPng,    KnobStrips::lfoKnobPngSize,    32, 992 },
                 { "filterKnob.png", KnobStrips::filterKnobPng, KnobStrips::filterKnobPngSize, 32, 992 } };
    }

    constexpr int numFrames = 31;

    // PNG stores its integers high byte first. The casts come before the shifts because a byte of
    // 0x80 or more, promoted to int and shifted by 24, would reach the sign bit. Bytes 00 00 04 9a
    // give 4 * 256 + 154 = 1178.
    juce::uint32 bigEndian32 (const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    }

    // Data that can't be decoded gives an invalid image, not an exception, so callers check the
    // result before reading pixels.
    juce::Image decode (const Strip& strip)
    {
        return juce::ImageFileFormat::loadFrom (strip.data, (size_t) strip.size);
    }

    /** The pointer's direction in one frame, in degrees clockwise from twelve o'clock: the mean
        position of the near-white pixels, which only the pointer has, seen from the frame's centre.
    */
    double pointerAngleDegrees (const juce::Image& image, int frame)
    {
        // Frames are square and stacked downwards, so the width is also a frame's height, and
        // frame f begins at row f * side.
        const auto side = image.getWidth();
        double sumX = 0.0, sumY = 0.0, weight = 0.0;

        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const auto p = image.getPixelAt (x, frame * side + y);

                if (p.getAlpha() > 200 && p.getRed() > 200 && p.getGreen() > 200 && p.getBlue() > 200)
                {
                    // Half a pixel is added to measure from pixel centres: columns 18 and 19 of a
                    // 38 pixel frame then average to 19.0, exactly the middle.
                    sumX += x + 0.5;
                    sumY += y + 0.5;
                    weight += 1.0;
                }
            }

        // NaN fails EXPECT_NEAR, so a frame with no near-white pixels can't pass as some angle.
        if (weight == 0.0)
            return std::nan ("");

        const auto dx = sumX / weight - side * 0.5;
        const auto dy = sumY / weight - side * 0.5;
        // Image y grows downwards, hence -dy; passing dx first puts zero at the top and makes
        // clockwise positive. A pointer straight to the right gives 90. The jump between 180 and
        // -180 lies at six o'clock, outside the sweep.
        return juce::radiansToDegrees (std::atan2 (dx, -dy));
    }
}

//==============================================================================
TEST (KnobStrips, AreNonInterlacedRgbaPngsOfTheirSizes)
{
    for (const auto& strip : embeddedStrips())
    {
        SCOPED_TRACE (strip.fileName);
        // 33 bytes are the signature (8) and the whole IHDR chunk (4 length, 4 type, 13 data, 4
        // checksum). The assertion stops the test before the fixed offsets below could read past
        // the end.
        ASSERT_GT (strip.size, 33);
        const auto* bytes = reinterpret_cast<const juce::uint8*> (strip.data);

        const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        EXPECT_EQ (std::memcmp (bytes, signature, sizeof (signature)), 0);
        EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        EXPECT_EQ (bigEndian32 (bytes + 16), (juce::uint32) strip.width);
        EXPECT_EQ (bigEndian32 (bytes + 20), (juce::uint32) strip.height);
        EXPECT_EQ (bytes[24], 8) << "bits per channel";
        EXPECT_EQ (bytes[25], 6) << "RGBA";
        EXPECT_EQ (bytes[28], 0) << "not interlaced";

        const auto image = decode (strip);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), strip.width);
        EXPECT_EQ (image.getHeight(), strip.height);
        EXPECT_EQ (image.getHeight() / image.getWidth(), numFrames);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST (KnobStrips, PointerTurnsFromMinimumToMaximumFrameByFrame)
{
    for (const auto& strip : embeddedStrips())
    {
        SCOPED_TRACE (strip.fileName);
        const auto image = decode (strip);
        ASSERT_TRUE (image.isValid());

        // The pointer sweeps 270 degrees: from -135 (seven thirty) to +135 (four thirty).
        for (const auto frame : { 0, 1, 7, 15, 23, 29, 30 })
        {
            SCOPED_TRACE (frame);
            // Neighbouring frames are 9 degrees apart, so a tolerance of 4 can't accept the frame
            // next door. Frame 7 expects -135 + 270 * 7 / 30 = -72.
            const auto expected = -135.0 + 270.0 * frame / (numFrames - 1);
            EXPECT_NEAR (pointerAngleDegrees (image, frame), expected, 4.0);
        }

        // Every frame differs from the next: a knob position per frame.
        const auto side = image.getWidth();

        for (int frame = 0; frame + 1 < numFrames; ++frame)
        {
            bool differs = false;

            // Both loop conditions test the flag, so the search ends at the first differing pixel.
            for (int y = 0; y < side && ! differs; ++y)
                for (int x = 0; x < side && ! differs; ++x)
                    differs = image.getPixelAt (x, frame * side + y) != image.getPixelAt (x, (frame + 1) * side + y);

            EXPECT_TRUE (differs) << "frames " << frame << " and " << frame + 1;
        }
    }
}

TEST (KnobStrips, AreWhatTheGeneratorDraws)
{
    // A fresh name per run keeps strips from an earlier or parallel run out of the comparison.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("velun-film-strips-" + juce::Uuid().toString());

    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { VELUN_FILM_STRIP_TOOL, folder.getFullPathName() }));
    // Reading to the end of the output waits for the tool to finish, so the exit code and the
    // files are looked at afterwards.
    generator.readAllProcessOutput();
    EXPECT_EQ (generator.getExitCode(), 0u);

    for (const auto& strip : embeddedStrips())
    {
        SCOPED_TRACE (strip.fileName);
        const auto drawn = juce::ImageFileFormat::loadFrom (folder.getChildFile (strip.fileName));
        const auto embedded = decode (strip);
        ASSERT_TRUE (drawn.isValid());
        // Equal bounds keep the pixel loops inside both images, and also reject an embedded strip
        // that failed to decode, whose bounds would be empty.
        ASSERT_EQ (drawn.getBounds(), embedded.getBounds());

        int differences = 0;

        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                differences += drawn.getPixelAt (x, y) != embedded.getPixelAt (x, y) ? 1 : 0;

        EXPECT_EQ (differences, 0) << "the committed strip is out of date: build the VelunFilmStrips target";
    }

    folder.deleteRecursively();
}
