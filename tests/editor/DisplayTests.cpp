/*
 * Checks the envelope, filter and waveform displays in two ways: by their geometry and painted
 * pixels, and by dragging and hovering over them with the mouse. The drawing tests build views
 * directly, set their fields, render them to an image and compare pixels or computed points with
 * expected positions. The mouse tests use a fixture that puts a rig of controls in a desktop
 * window; a drag there passes from display to knob to processor, and the parameter values are read
 * back from the processor. Reading them needs a pump of the message loop after each drag.
 */
#include "KnobGroupRig.h"
#include "editor/DisplayFrame.h"
#include "helpers/GuiHarness.h"

#include <gtest/gtest.h>

namespace
{
    // Renders at scale 1, so image pixels and component coordinates are the same and tests can
    // index one with the other.
    juce::Image renderAlone (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    /** True when the pixel is mostly `colour` (ignoring alpha) and clearly drawn. */
    bool looksLike (juce::Colour pixel, juce::Colour colour, int tolerance = 60)
    {
        if (pixel.getAlpha() < 0x60)
            return false;

        // Alpha is dropped before comparing, so an antialiased edge pixel still counts by its hue.
        // Each channel must differ by less than the tolerance; a difference equal to it fails.
        const auto opaque = pixel.withAlpha (1.0f);
        return std::abs (opaque.getRed() - colour.getRed()) < tolerance
            && std::abs (opaque.getGreen() - colour.getGreen()) < tolerance
            && std::abs (opaque.getBlue() - colour.getBlue()) < tolerance;
    }

    /** Alpha-weighted mean row of column x between rows y0 and y1: where a thin trace sits. */
    double traceRow (const juce::Image& image, int x, int y0, int y1)
    {
        // Rows count by their centres, hence the 0.5: equal alpha in rows 10 and 11 gives (10.5 +
        // 11.5) / 2 = 11. Row y1 is excluded, and an empty range or a fully transparent column
        // gives -1, which no real trace position can equal.
        double sum = 0.0, weight = 0.0;

        for (int y = y0; y < y1; ++y)
        {
            const auto a = image.getPixelAt (x, y).getFloatAlpha();
            sum += a * (y + 0.5);
            weight += a;
        }

        return weight > 0.0 ? sum / weight : -1.0;
    }
}

//==============================================================================
TEST (EnvelopeDisplay, BreakPointsSpanTheWidthAndSustainRunsFromTheBottomToThePeakLevel)
{
    // Attack, decay and release each own a quarter of the width, 50 of 200 pixels, scaled by their
    // value. Decay starts where attack ends: attack 0 and decay 0.4 end at 0 + 0.4 * 50 = 20.
    // Release starts at 150, so 0.2 ends at 160. Sustain maps 0 to the bottom row 90 and 1 to the
    // peak level 10, so 0.5 lands on (90 + 10) / 2 = 50.
    struct Case { const char* name; double a, d, s, r; int peakX, decayEndX, sustainY, releaseEndX; };
    const int w = 200, h = 90;
    const Case cases[]
    {
        { "attack 0 peaks at the left edge",  0.0, 0.4, 0.5, 0.2,  0,     20,    (h + 10) / 2, 150 + 10 },
        { "full times span the width",        1.0, 1.0, 1.0, 1.0,  w / 4, w / 2, 10,     w },
        { "sustain 0 sits on the bottom",     0.5, 0.0, 0.0, 0.0,  25,    25,    h,      150 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ADSRDrawGui view (0);
        view.setSize (w, h);
        view.attack = c.a;
        view.decay = c.d;
        view.sustain = c.s;
        view.release = c.r;
        // Rendering comes before the checks because they read the points belonging to the painted
        // shape.
        renderAlone (view);

        EXPECT_EQ (view.points[0].x, c.peakX);
        EXPECT_EQ (view.points[1].x, c.decayEndX);
        EXPECT_EQ (view.points[1].y, c.sustainY);
        EXPECT_EQ (view.points[2], juce::Point<int> (3 * w / 4, c.sustainY)) << "the hold ends at three quarters";
        EXPECT_EQ (view.points[3], juce::Point<int> (c.releaseEndX, h));
    }
}

TEST (EnvelopeDisplay, AnAttackOfZeroRisesVerticallyAtTheLeftEdge)
{
    const juce::Colour layerOne (0xffffff00);
    ADSRDrawGui view (0);
    view.setSize (200, 90);
    view.decay = view.sustain = view.release = 0.5;

    view.attack = 0.0;
    auto image = renderAlone (view);

    // Samples column 0 from row 15 to row 75, staying clear of the peak at 10 and the bottom at
    // 90. With an attack of 0 the whole rise is in that column.
    for (int y = 15; y < 85; y += 10)
        EXPECT_TRUE (looksLike (image.getPixelAt (0, y), layerOne)) << "y " << y;

    view.attack = 0.4;   // peak at x = 20: the left edge keeps only its thin white line
    image = renderAlone (view);
    EXPECT_FALSE (looksLike (image.getPixelAt (0, 45), layerOne));
    // The slope runs from (0, 90) to (20, 10), so column 10 meets it at row 50.
    EXPECT_TRUE (looksLike (image.getPixelAt (10, 50), layerOne)) << "halfway up the attack slope";
}

//==============================================================================
namespace
{
    /** The first column, right of `from`, where the curve has fallen to `y` or below. */
    int crossingColumn (const FilterFreqDrawGui& view, int w, int h, float y, int from = 1)
    {
        // Rows grow downwards, so a falling curve has a growing y. Returns -1 if the curve never
        // gets down to that row.
        for (int x = from; x < w; ++x)
            if (view.curveY (x, w, h) >= y)
                return x;

        return -1;
    }
}

TEST (FilterCurveDisplay, TheLowPassKneeMovesLinearlyWithTheCutoffKnob)
{
    _velunSynthAudioProcessor processor;
    FilterFreqGui display;
    // Joins the processor's first filter layer to the display, so the automated values below reach
    // the view whose curve is measured.
    FilterGUI panel (processor, 0, display);
    auto& view = display.views[0];
    const int w = 300, h = 100;

    RigHelpers::automate (processor, "q", 0.01f);   // no resonance peak
    RigHelpers::automate (processor, "ftype", 0.0f);

    // 0 dB in the pass band sits at mid-height.
    RigHelpers::automate (processor, "cutoff", 1.0f);
    EXPECT_NEAR (view.curveY (1, w, h), h / 2, 1.0);

    std::vector<int> knees;

    for (const auto cutoff : { 0.401f, 0.551f, 0.701f })
    {
        RigHelpers::automate (processor, "cutoff", cutoff);
        knees.push_back (crossingColumn (view, w, h, 0.75f * h));   // half a decade down
        // Rejects the -1 of a curve that never crosses the row, which would otherwise make the
        // differences below meaningless.
        ASSERT_GT (knees.back(), 0);
    }

    // One decade of frequency over the width: a cutoff step of 0.15 moves the knee 0.15 w.
    EXPECT_NEAR (knees[1] - knees[0], 0.15 * w, 1.0);
    // With w = 300 each step of 0.15 must move the crossing by 45 pixels. Comparing differences
    // leaves out the constant distance between the cutoff and the crossing row.
    EXPECT_NEAR (knees[2] - knees[1], 0.15 * w, 1.0);
}

TEST (FilterCurveDisplay, HighPassMirrorsLowPassAndBandPassAveragesThemInLogMagnitude)
{
    FilterFreqDrawGui view (1);
    const int w = 400, h = 100;
    // A cutoff at fraction p of the width is stored as 10^p / 10, so p = 0.5 gives about 0.316 and
    // column 200 of 400.
    view.frequency = std::pow (10.0, 0.5) / 10.0;   // the cutoff at mid-width
    view.resonance = 0.3;

    std::vector<float> lowPass, highPass, bandPass;

    for (int type = 0; type < 3; ++type)
    {
        view.filterType = type;
        auto& curve = type == 0 ? lowPass : (type == 1 ? highPass : bandPass);

        for (int x = 1; x < w; ++x)
            curve.push_back (view.curveY (x, w, h));
    }

    // The curves were filled from column 1, so column x is stored at index x - 1. Asking for
    // column 0 would read outside the vector.
    const auto at = [] (const std::vector<float>& curve, int x) { return curve[(size_t) x - 1]; };

    // Compares columns at equal distances either side of the cutoff, such as 210 with 190. The
    // allowance is 5 pixels of the height of 100.
    for (int d = 10; d < 190; d += 20)
        EXPECT_NEAR (at (highPass, w / 2 + d), at (lowPass, w / 2 - d), 0.05 * h) << "mirror at " << d;

    // Curve height is logarithmic in magnitude, so averaging two heights is the same as taking the
    // geometric mean of two magnitudes. Here the allowance is just 0.1 pixel.
    for (int x = 5; x < w; x += 25)
        EXPECT_NEAR (at (bandPass, x), (at (lowPass, x) + at (highPass, x)) * 0.5f, 1.0e-3 * h) << "x " << x;

    // More resonance lifts the curve at the cutoff.
    view.filterType = 0;
    const auto plain = view.curveY (w / 2, w, h);
    view.resonance = 0.7;
    // A higher curve has a smaller y, so the lift shows as a drop of more than 5 pixels.
    EXPECT_LT (view.curveY (w / 2, w, h), plain - 5.0f);

    // A resonance of 1 right at the cutoff has no finite magnitude; the curve stays drawable.
    view.resonance = 1.0;
    view.frequency = std::pow (10.0, 0.5) / 10.0;

    // The loop includes column 200, which is exactly the cutoff and so the point where the
    // magnitude has no finite value.
    for (int x = 1; x < w; ++x)
        ASSERT_TRUE (std::isfinite (view.curveY (x, w, h)));
}

TEST (FilterCurveDisplay, ThePaintedTraceFollowsTheCurve)
{
    FilterFreqDrawGui view (0);
    view.setSize (163, 85);
    view.frequency = std::pow (10.0, 0.6) / 10.0;
    view.resonance = 0.2;
    const auto image = renderAlone (view);

    for (int x = 10; x < 160; x += 15)
    {
        // Computed for the same size the view was painted at; with another size the rows would not
        // match the image.
        const auto y = view.curveY (x, 163, 85);

        // Near the top or bottom edge part of the line may be cut off, which would pull the
        // weighted mean away from the curve.
        if (y < 2.0f || y > 83.0f)
            continue;

        SCOPED_TRACE (x);
        EXPECT_NEAR (traceRow (image, x, juce::jmax (0, (int) y - 4), juce::jmin (85, (int) y + 5)), y, 1.0);
        EXPECT_TRUE (looksLike (image.getPixelAt (x, (int) y), juce::Colour (0xffffa500)));
        // Looks six rows above the line, or at row 0 when the curve is closer to the top than
        // that.
        EXPECT_LT (image.getPixelAt (x, juce::jmax (0, (int) y - 6)).getAlpha(), 0x10) << "nothing above the curve";
    }
}

//==============================================================================
TEST (WaveformDisplay, ShapesPassTheirCornersAndLayerTwoSitsOnePixelLower)
{
    // The mode picks the list of waves and the index picks one from it, so index 4 is an inverted
    // saw in mode 1 but noise in mode 0. Peaks lie at h / 8 = 10 and 7h / 8 = 70. The saw's points
    // fit two ramps across the width: w / 4 is halfway up the first, and w / 2 is the jump, whose
    // vertical line averages to mid-height.
    struct Case { const char* name; int mode, index; std::vector<juce::Point<int>> onTrace; juce::Point<int> offTrace; };
    const int w = 200, h = 80;
    const std::vector<Case> cases
    {
        { "sine",     0, 0, { { w / 4, h / 8 }, { w / 2, h / 2 }, { 3 * w / 4, 7 * h / 8 } },                 { w / 4, h / 2 } },
        { "saw",      1, 1, { { 1, 7 * h / 8 }, { w / 4, h / 2 }, { w / 2, h / 2 }, { w - 1, h / 8 } },     { w / 4, h / 8 } },
        { "triangle", 0, 2, { { w / 4, h / 8 }, { w / 2, h / 2 }, { 3 * w / 4, 7 * h / 8 } },               { w / 4, h / 2 } },
        { "square",   1, 3, { { w / 4, h / 8 }, { w / 2, h / 2 }, { 3 * w / 4, 7 * h / 8 } },               { w / 4, 7 * h / 8 } },
        { "inverted saw", 1, 4, { { 1, h / 8 }, { w / 4, h / 2 }, { w - 1, 7 * h / 8 } },                   { w / 4, h / 8 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::array<double, 2> rows {};

        for (int layer = 0; layer < 2; ++layer)
        {
            WaveformDrawGui1 view (layer, c.mode);
            view.setSize (w, h);
            // The name would add drawn pixels of its own and disturb both the row means and the
            // transparency check.
            view.waveNameLabel.setVisible (false);
            view.waveIndex = c.index;
            const auto image = renderAlone (view);

            for (const auto p : c.onTrace)
            {
                // Searches three rows either side of the expected point, clamped to the image, so
                // other parts of the shape in the same column do not count.
                const auto near = traceRow (image, p.x, juce::jmax (0, p.y - 3), juce::jmin (h, p.y + 4));
                EXPECT_NEAR (near, p.y + layer, 1.5) << "at " << p.toString() << ", layer " << layer;
            }

            EXPECT_EQ (image.getPixelAt (c.offTrace.x, c.offTrace.y).getAlpha(), 0);
            // Keeps the first point's measured row per layer. No clamp is needed, as that point is
            // at row 10 or 70 and its window stays inside the 80 rows.
            rows[(size_t) layer] = traceRow (image, c.onTrace[0].x, c.onTrace[0].y - 3, c.onTrace[0].y + 4);
        }

        // Tighter than the 1.5 allowed above, which alone would also accept two layers drawn on
        // the same row.
        EXPECT_NEAR (rows[1] - rows[0], 1.0, 0.35) << "layer two is offset by one pixel";
    }
}

TEST (WaveformDisplay, NamesComeFromTheModesListAndNoiseStaysTheSameForTheLifeOfTheView)
{
    WaveFormGUI oscillators (0), lfos (1), otherOscillators (0);

    oscillators.setWaveName (4, 1);
    lfos.setWaveName (4, 0);
    EXPECT_EQ (oscillators.views[1]->waveNameLabel.getText(), "Noise");
    EXPECT_EQ (oscillators.views[0]->waveNameLabel.getText(), "Sin") << "the other layer keeps its wave";
    EXPECT_EQ (lfos.views[0]->waveNameLabel.getText(), "InvSaw");

    // Index 7 is beyond the named waves, so the label must become empty rather than keep the
    // earlier name.
    lfos.setWaveName (7, 1);
    EXPECT_EQ (lfos.views[1]->waveNameLabel.getText(), "");
    EXPECT_TRUE (lfos.views[1]->createWavePath (100, 50).isEmpty()) << "an unknown wave draws nothing";

    auto& noise = *oscillators.views[1];
    // Size and hidden label must match those of the other noise view below, so that any differing
    // pixel comes from the noise itself.
    noise.setSize (150, 60);
    noise.waveNameLabel.setVisible (false);
    const auto first = renderAlone (noise);
    const auto again = renderAlone (noise);

    otherOscillators.setWaveName (4, 1);
    auto& otherNoise = *otherOscillators.views[1];
    otherNoise.setSize (150, 60);
    otherNoise.waveNameLabel.setVisible (false);
    const auto other = renderAlone (otherNoise);

    int sameAsAgain = 0, sameAsOther = 0;

    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 150; ++x)
        {
            sameAsAgain += first.getPixelAt (x, y) == again.getPixelAt (x, y) ? 1 : 0;
            sameAsOther += first.getPixelAt (x, y) == other.getPixelAt (x, y) ? 1 : 0;
        }

    // Repainting must reproduce all 9000 pixels, so the noise cannot be drawn afresh in each
    // paint. For the second window a single differing pixel is enough.
    EXPECT_EQ (sameAsAgain, 150 * 60);
    EXPECT_LT (sameAsOther, 150 * 60) << "another window draws other noise";
}

//==============================================================================
namespace
{
    struct DisplayDragFixture  : public ::testing::Test
    {
        void SetUp() override
        {
            // Skipping here keeps the test body from running, but TearDown still runs; resetting
            // the two empty pointers there does nothing.
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";

            // Starting values stay away from the limits, so a drag in either direction can change
            // a parameter by its full amount. Times above zero also keep the envelope points
            // apart, giving each drag its own point to grab.
            for (const auto* id : { "attackEnvAmp", "attackEnvAmp2", "decayEnvAmp", "decayEnvAmp2", "releaseEnvAmp", "releaseEnvAmp2",
                                    "attackEnvFlter", "attackEnvFlter2", "decayEnnvFilter", "decayEnnvFilter2", "releaseEnvFilter", "releaseEnvFilter2" })
                RigHelpers::automate (processor, id, 1.0f);

            for (const auto* id : { "sustainEnvAmp", "sustainEnvAmp2", "sustainEnvFilter", "sustainEnvFilter2", "q", "q2" })
                RigHelpers::automate (processor, id, 0.5f);

            RigHelpers::automate (processor, "cutoff", 0.501f);
            RigHelpers::automate (processor, "cutoff2", 0.501f);

            rig = std::make_unique<LayerRowsRig> (processor);
            window = std::make_unique<GuiHarness::DesktopWindow> (*rig);
            GuiHarness::pump (50);
        }

        void TearDown() override
        {
            // The window refers to the rig, so it has to go first.
            window.reset();
            rig.reset();
        }

        // Reads every parameter in the three tables, not just the one being dragged, so that a
        // drag reaching the wrong layer or envelope is noticed.
        std::map<juce::String, float> values()
        {
            std::map<juce::String, float> all;

            for (const auto& tables : { ampEnvelopeParameters, filterEnvelopeParameters, filterParameters })
                for (const auto& table : tables)
                    for (const auto& row : table)
                        all[row.id] = RigHelpers::hostValue (processor, row.id);

            return all;
        }

        // Declared before the rig that uses it, so it is destroyed after it.
        _velunSynthAudioProcessor processor;
        std::unique_ptr<LayerRowsRig> rig;
        std::unique_ptr<GuiHarness::DesktopWindow> window;
    };

    // The values are indices into the view's points. Index 2, the end of the hold, is left out
    // because no drag here starts from it.
    enum class Point { attack = 0, decay = 1, release = 3 };
}

TEST_F (DisplayDragFixture, EnvelopeDragsMoveTheRightParameterOfTheRightLayer)
{
    struct Case
    {
        const char* name;
        bool ampDisplay;
        bool rightButton;
        Point pressNear;
        juce::Point<int> move;
        // Parameters not listed are expected to stay unchanged.
        std::map<juce::String, double> expectedChanges;   // in real units, as fractions of the maximum below
    };

    auto& amp = rig->ampView;
    // Both sizes come from the amp display but also serve the filter envelope row, so the two
    // displays must have the same height.
    const auto w = (double) amp.getWidth();
    const auto h = (double) amp.getHeight();

    // A stage fills a quarter of the width, so moving dx pixels changes it by 4 * dx / w of its
    // maximum, 5 for attack and release and 2 for decay. If w were 200, a 20 pixel drag would add
    // 5 * 0.4 = 2 to the release. Vertical moves change sustain by the fraction of the height
    // covered, upwards being positive, whichever point is grabbed.
    const Case cases[]
    {
        { "left drag right at the release end", true, false, Point::release, { 20, 0 },
          { { "releaseEnvAmp", 5.0 * 4.0 * 20 / w } } },
        { "right drag right at the release end", true, true, Point::release, { 20, 0 },
          { { "releaseEnvAmp2", 5.0 * 4.0 * 20 / w } } },
        { "left drag left at the decay end", true, false, Point::decay, { -12, 0 },
          { { "decayEnvAmp", 2.0 * 4.0 * -12 / w } } },
        { "left drag right at the attack peak", true, false, Point::attack, { 8, 0 },
          { { "attackEnvAmp", 5.0 * 4.0 * 8 / w } } },
        { "vertical left drag at the release end", true, false, Point::release, { 0, -19 },
          { { "sustainEnvAmp", 19 / h } } },
        { "vertical right drag on the filter envelopes", false, true, Point::attack, { 0, 15 },
          { { "sustainEnvFilter2", -15 / h } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& display = c.ampDisplay ? rig->ampView : rig->filterEnvView;
        auto& view = *display.views[c.rightButton ? 1 : 0];
        // Painted again for each row, as earlier drags have moved the points from which the next
        // start position is taken.
        GuiHarness::render (*rig);
        ASSERT_GT (view.points[3].x, view.points[2].x) << "the shape was painted";

        // Points are relative to the view, so its x offset is added to get display coordinates.
        // The press lands one pixel to the right of the point, at mid-height.
        const auto start = juce::Point<int> (view.getX() + view.points[(size_t) c.pressNear].x + 1, display.getHeight() / 2);
        // Read anew for each row, since the drags add up and only the change made by this one is
        // checked.
        const auto before = values();

        GuiHarness::drag (display, start, start + c.move, {}, c.rightButton, 1);
        GuiHarness::pump (30);   // the knobs notify asynchronously

        const auto after = values();

        for (const auto& [id, value] : after)
        {
            const auto expected = c.expectedChanges.count (id) > 0 ? c.expectedChanges.at (id) : 0.0;
            EXPECT_NEAR (value - before.at (id), expected, 0.0051) << id;
        }
    }
}

TEST_F (DisplayDragFixture, FilterCurveDragsMoveCutoffAcrossAndResonanceUp)
{
    auto& display = rig->filterView;
    const auto w = (double) display.getWidth();
    const auto h = (double) display.getHeight();

    struct Case { const char* name; bool rightButton; juce::Point<int> move; std::map<juce::String, double> expectedChanges; };
    // Across, the full width is a cutoff change of 1; upwards, the full height is a resonance
    // change of 1. The last row moves along both axes to show that one drag can change two
    // parameters, each by its own share.
    const Case cases[]
    {
        { "left drag right",  false, { 17, 0 },   { { "cutoff", 17 / w } } },
        { "right drag up",    true,  { 0, -9 },   { { "q2", 9 / h } } },
        { "right drag both",  true,  { -20, 12 }, { { "cutoff2", -20 / w }, { "q2", -12 / h } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = values();
        const auto start = display.getLocalBounds().getCentre();
        GuiHarness::drag (display, start, start + c.move, {}, c.rightButton, 1);
        GuiHarness::pump (30);
        const auto after = values();

        for (const auto& [id, value] : after)
        {
            const auto expected = c.expectedChanges.count (id) > 0 ? c.expectedChanges.at (id) : 0.0;
            EXPECT_NEAR (value - before.at (id), expected, 0.0051) << id;
        }
    }

    // Uses the same 10^value / 10 mapping as the drawing tests, applied to the value the last drag
    // left behind, to show that the view is updated along with the parameter.
    EXPECT_NEAR (display.views[1].frequency, std::pow (10.0, RigHelpers::hostValue (processor, "cutoff2")) / 10.0, 1.0e-6)
        << "the curve followed its knob";
}

TEST_F (DisplayDragFixture, HoverShowsMouseLRThenTheLayerBeingEdited)
{
    struct Case { const char* name; juce::Component* display; const char* prefix; };
    const Case cases[] { { "envelopes", &rig->ampView, "ADSR" }, { "filter curves", &rig->filterView, "Filter" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& display = *c.display;
        // Reads the same three fields from either display type, which have no common base used
        // here. The values are copies, so it is called again after each mouse event. The reference
        // cast throws if the display is neither type.
        const auto state = [&display]
        {
            if (auto* adsr = dynamic_cast<ADSRGui*> (&display))
                return std::tuple (adsr->mouseOver, adsr->activeLayer, juce::Point<int> (adsr->mouseX, adsr->mouseY));

            auto& filter = dynamic_cast<FilterFreqGui&> (display);
            return std::tuple (filter.mouseOver, filter.activeLayer, juce::Point<int> (filter.mouseX, filter.mouseY));
        };

        const juce::Point<int> at (40, 30);
        GuiHarness::mouseMove (display, at);
        // A second move to a new position shows that the stored pointer follows movement and not
        // just entry.
        GuiHarness::mouseMove (display, at.translated (1, 0));
        auto [over, layer, position] = state();
        EXPECT_TRUE (over);
        // -1 stands for no layer, the state while no button is held.
        EXPECT_EQ (layer, -1);
        EXPECT_EQ (position, at.translated (1, 0));
        EXPECT_EQ (DisplayFrame::overlayText (layer, c.prefix), "Mouse L/R");

        // The pointer circle, radius 5 around the pointer, in aquamarine.
        auto image = GuiHarness::render (display);
        // Five pixels to the right of the pointer lies on the circle's edge. The wider tolerance
        // allows for the thin line blending with what is beneath it.
        EXPECT_TRUE (looksLike (image.getPixelAt (position.x + 5, position.y), juce::Colour (0xff7fffd4), 70));
        GuiHarness::snapshot (display, juce::String ("hover-") + c.prefix);

        for (const auto right : { false, true })
        {
            // The left button selects layer index 0 and the right one index 1; the overlay text
            // counts them from 1.
            GuiHarness::mouseDown (display, position, {}, right);
            std::tie (over, layer, position) = state();
            EXPECT_EQ (layer, right ? 1 : 0);
            EXPECT_EQ (DisplayFrame::overlayText (layer, c.prefix), juce::String (c.prefix) + (right ? " 2 " : " 1 "));
            image = GuiHarness::render (display);
            // The two layer colours differ by 96 in green, 165 against 69, so a circle in the
            // other layer's plain colour still fails at a tolerance of 70.
            EXPECT_TRUE (looksLike (image.getPixelAt (position.x + 5, position.y), right ? juce::Colour (0xffff4500) : juce::Colour (0xffffa500), 70));
            GuiHarness::snapshot (display, juce::String ("hover-") + c.prefix + (right ? "-right" : "-left"));
            GuiHarness::mouseUp (display, position, {}, right);
            EXPECT_EQ (std::get<1> (state()), -1);
        }

        // Moves onto another component of the same rig, so the display sees the pointer leave
        // while the window stays under it.
        GuiHarness::mouseMove (*rig->osc[0], { 5, 5 });
        EXPECT_FALSE (std::get<0> (state())) << "leaving hides the overlay";
    }
}
