// Draws the knob film strips that the rotary sliders show: square frames stacked from top to
// bottom, frame 0 at the minimum, the last at the maximum, written as 8-bit RGBA PNGs.
// Usage: velun-film-strips <output folder>   (writes knob.png, lfoKnob.png, filterKnob.png)

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
    /** One knob's artwork. Sizes are in pixels of one frame. */
    struct StripStyle
    {
        const char* fileName;
        int side;
        juce::Colour accent;       // the value arc
        juce::Colour bodyLight;    // the body's lit top-left
        juce::Colour bodyDark;     // and its shaded bottom-right
        float trackWidth;
    };

    constexpr int numFrames = 31;

    // The pointer sweeps 270 degrees, clockwise from seven to five o'clock.
    constexpr float startAngle = -0.75f * juce::MathConstants<float>::pi;
    constexpr float endAngle   =  0.75f * juce::MathConstants<float>::pi;

    // Only the pointer is near white, so that it can be found in a frame.
    const juce::Colour pointerColour { 0xffffffff };
    const juce::Colour trackColour   { 0xff383838 };
    const juce::Colour outlineColour { 0xff0c0c0c };

    const StripStyle styles[]
    {
        { "knob.png",       38, juce::Colour (0xffffa500), juce::Colour (0xff6a6a6a), juce::Colour (0xff1e1e1e), 3.0f },
        { "lfoKnob.png",    32, juce::Colour (0xff00bfff), juce::Colour (0xff5a6470), juce::Colour (0xff161a20), 2.5f },
        { "filterKnob.png", 32, juce::Colour (0xff90ee90), juce::Colour (0xff5e6a5e), juce::Colour (0xff171c17), 2.5f },
    };

    juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
    {
        // Angles run clockwise from twelve o'clock, as the framework's arcs do.
        return centre.getPointOnCircumference (radius, angle);
    }

    void drawFrame (juce::Graphics& g, const StripStyle& style, float proportion)
    {
        const auto side = (float) style.side;
        const juce::Point<float> centre { side * 0.5f, side * 0.5f };
        const auto angle = startAngle + proportion * (endAngle - startAngle);

        const auto trackRadius = side * 0.5f - style.trackWidth * 0.5f - 0.5f;
        const auto bodyRadius  = trackRadius - style.trackWidth - 1.0f;

        const juce::PathStrokeType trackStroke (style.trackWidth, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded);

        juce::Path track;
        track.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, startAngle, endAngle, true);
        g.setColour (trackColour);
        g.strokePath (track, trackStroke);

        if (proportion > 0.0f)
        {
            juce::Path value;
            value.addCentredArc (centre.x, centre.y, trackRadius, trackRadius, 0.0f, startAngle, angle, true);
            g.setColour (style.accent);
            g.strokePath (value, trackStroke);
        }

        const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (centre);
        g.setGradientFill (juce::ColourGradient (style.bodyLight, body.getX(), body.getY(),
                                                 style.bodyDark, body.getRight(), body.getBottom(), false));
        g.fillEllipse (body);
        g.setColour (outlineColour);
        g.drawEllipse (body, 1.0f);

        g.setColour (pointerColour);
        g.drawLine (juce::Line<float> (onCircle (centre, bodyRadius * 0.3f, angle),
                                       onCircle (centre, bodyRadius * 0.85f, angle)),
                    2.0f);
    }

    juce::Image drawStrip (const StripStyle& style)
    {
        juce::Image strip (juce::Image::ARGB, style.side, style.side * numFrames, true);
        juce::Graphics g (strip);

        for (int frame = 0; frame < numFrames; ++frame)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (0, frame * style.side, style.side, style.side);
            g.setOrigin (0, frame * style.side);
            drawFrame (g, style, (float) frame / (float) (numFrames - 1));
        }

        return strip;
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, out);
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velun-film-strips <output folder>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& style : styles)
    {
        const auto file = folder.getChildFile (style.fileName);

        if (! writePng (drawStrip (style), file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << "wrote " << file.getFullPathName() << "\n";
    }

    return 0;
}
