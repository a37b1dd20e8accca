#include "EffectEditorTestHelpers.h"
#include "editor/look/Theme.h"
#include "effects_editor/ControlPanel2.h"
#include "effects_editor/MainWindow.h"
#include "presets/PresetRandomiser.h"

#include <gtest/gtest.h>

using namespace EffectEditorTestHelpers;
using namespace TestHelpers;
namespace Node = NetworkNode;

namespace
{
    juce::Point<int> boxCentre (juce::Rectangle<int> box)
    {
        return { box.getX() + box.getWidth() / 2, box.getY() + box.getHeight() / 2 };
    }

    /** The "Effect Network" window of a fresh processor, shown on the desktop as the mix strip
        shows it, with the mouse helpers that the edits use.
    */
    struct NetworkWindowTest  : public ::testing::Test
    {
        void SetUp() override
        {
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";

            strip = std::make_unique<ControlPanel2> (processor);
            window().setVisible (true);
            // Focused, as after the user's first click: pop-up menus close when no window of
            // the process has the focus.
            window().toFront (true);
            settle (100);
        }

        /** Lets pending messages run and paints what is waiting, as the screen would show it. */
        void settle (int milliseconds = 30)
        {
            GuiHarness::pump (milliseconds);
            GuiHarness::paintNow (window());
        }

        void TearDown() override
        {
            GuiHarness::dismissMenus();
            strip.reset();
        }

        MainWindow& window()   { return *strip->effectWindow; }

        juce::Rectangle<int> box (int node)     { return window().getNodeBounds()[(size_t) node]; }
        juce::Point<int> centre (int node)      { return boxCentre (box (node)); }
        juce::Point<int> port (int node)        { return { box (node).getRight(), centre (node).y }; }

        void dragConnection (int source, int destination)
        {
            GuiHarness::drag (window(), port (source), centre (destination));
            settle();
        }

        /** Right-clicks a point and returns the items of the menu that opens. The menu stays
            open for chooseMenuItem.
        */
        juce::StringArray rightClick (juce::Point<int> position)
        {
            GuiHarness::mouseDown (window(), position, {}, true);
            GuiHarness::mouseUp (window(), position, {}, true);
            return GuiHarness::openMenuItems();
        }

        /** Right-clicks a point and chooses "Delete" from the menu that must open. */
        void deleteAt (juce::Point<int> position)
        {
            ASSERT_EQ (rightClick (position), juce::StringArray ("Delete"));
            ASSERT_TRUE (GuiHarness::chooseMenuItem ("Delete"));
            settle();
        }

        std::map<juce::String, float> values()   { return allParameterValues (processor); }

        _velunSynthAudioProcessor processor;
        std::unique_ptr<ControlPanel2> strip;
    };

    //==============================================================================
    /** Renders blocks of a note held from the first block on (when `startNote`) through a
        processor and returns channel 0.
    */
    std::vector<float> renderNote (_velunSynthAudioProcessor& processor, int numBlocks, int blockSize,
                                   bool startNote = true)
    {
        std::vector<float> output;
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int block = 0; block < numBlocks; ++block)
        {
            juce::MidiBuffer midi;

            if (block == 0 && startNote)
                midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 110), 0);

            buffer.clear();
            processor.processBlock (buffer, midi);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        return output;
    }

    /** Routes the listed connections alone, as one whole edit of the switches. */
    void routeOnly (_velunSynthAudioProcessor& processor, std::initializer_list<std::pair<int, int>> connections)
    {
        MainWindow::ConnectionMatrix matrix {};

        for (const auto& [from, to] : connections)
            matrix[(size_t) from][(size_t) to] = 1;

        processor.writeConnectionSwitches (matrix);
    }

    float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float largest = 0.0f;

        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));

        return largest;
    }

    float peak (const std::vector<float>& signal)
    {
        float largest = 0.0f;

        for (auto s : signal)
            largest = std::max (largest, std::abs (s));

        return largest;
    }

    /** Counts the pixels where a channel-wise test holds, inside and outside an area. */
    template <typename Predicate>
    std::pair<int, int> countPixels (const juce::Image& image, juce::Rectangle<int> area,
                                     juce::Rectangle<int> searched, Predicate&& predicate)
    {
        int inside = 0, outside = 0;

        for (int y = searched.getY(); y < searched.getBottom(); ++y)
            for (int x = searched.getX(); x < searched.getRight(); ++x)
                if (predicate (image.getPixelAt (x, y)))
                    ++(area.contains (x, y) ? inside : outside);

        return { inside, outside };
    }
}

//==============================================================================
TEST (EffectNetworkWindowFormat, GainLabelsShowTwoSignificantDigits)
{
    struct Case { float gain; const char* text; };

    for (const auto& c : { Case { 0.95f, "0.95" }, Case { 1.0f, "1" }, Case { 0.5f, "0.5" },
                           Case { 0.123f, "0.12" }, Case { 0.01f, "0.01" }, Case { 0.999f, "1" } })
    {
        SCOPED_TRACE (c.gain);
        EXPECT_EQ (MainWindow::formatGain (c.gain), juce::String (c.text));
    }
}

TEST_F (NetworkWindowTest, DefaultGraphShowsOneCurveFromInToOutLabelledPointNineFive)
{
    ASSERT_EQ ((int) processor.getParameters().size(), numHostParameters);
    EXPECT_EQ (window().getWidth(), 1000);
    EXPECT_EQ (window().getHeight(), 600);

    const auto image = GuiHarness::render (window());
    const auto graph = juce::Rectangle<int> (0, 0, window().getWidth(), window().getHeight() - 250);

    // The label of the one connection sits near the middle of the line between the centres.
    const auto middle = (centre (Node::in) + centre (Node::out)) / 2;
    const auto labelArea = juce::Rectangle<int> (middle.x - 20, middle.y - 25, 70, 50);
    const auto [yellowInside, yellowOutside] = countPixels (image, labelArea, graph, [] (juce::Colour c)
    {
        return c.getRed() > 100 && c.getGreen() > 100 && c.getBlue() < 40 && std::abs (c.getRed() - c.getGreen()) < 20;
    });

    EXPECT_GT (yellowInside, 15);
    EXPECT_EQ (yellowOutside, 0);

    // The curve runs at the boxes' height between "In" and "Out", in orange.
    const auto isOrange = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 190 && c.getBlue() < 40; };
    EXPECT_TRUE (isOrange (image.getPixelAt (middle.x - 100, middle.y)));
    EXPECT_TRUE (isOrange (image.getPixelAt (middle.x + 100, middle.y)));

    const auto expectedText = juce::String ("0.95");
    EXPECT_EQ (MainWindow::formatGain (getParameter (processor, connectionGainId (Node::in, Node::out))), expectedText);
}

TEST_F (NetworkWindowTest, DraggingFromAPortConnectsAndTheReverseDragIsRefused)
{
    auto before = values();
    dragConnection (Node::reverb, Node::delay);
    EXPECT_EQ (changedParameters (before, values()), ids ({ connectionSwitchId (Node::reverb, Node::delay) }));
    EXPECT_EQ (getParameter (processor, connectionSwitchId (Node::reverb, Node::delay)), 1.0f);

    // "Reverb" reaches "Delay", so "Delay" -> "Reverb" would close a cycle.
    before = values();
    dragConnection (Node::delay, Node::reverb);
    EXPECT_TRUE (changedParameters (before, values()).empty());

    // A longer chain is refused as well: Delay -> Chorus, then Chorus -> Reverb.
    dragConnection (Node::delay, Node::chorus);
    before = values();
    dragConnection (Node::chorus, Node::reverb);
    EXPECT_TRUE (changedParameters (before, values()).empty());
}

TEST_F (NetworkWindowTest, DraggingDelayToReverbConnectsOnlyThatWay)
{
    const auto before = values();
    dragConnection (Node::delay, Node::reverb);

    EXPECT_EQ (changedParameters (before, values()), ids ({ connectionSwitchId (Node::delay, Node::reverb) }));
    EXPECT_EQ (getParameter (processor, connectionSwitchId (Node::reverb, Node::delay)), 0.0f);
}

TEST_F (NetworkWindowTest, ReleasingAConnectionDragOnItsOwnBoxOrOnEmptySpaceChangesNothing)
{
    auto before = values();
    GuiHarness::drag (window(), port (Node::reverb), centre (Node::reverb));
    EXPECT_TRUE (changedParameters (before, values()).empty());

    before = values();
    GuiHarness::drag (window(), port (Node::reverb), { 600, 150 });
    EXPECT_TRUE (changedParameters (before, values()).empty());
}

TEST_F (NetworkWindowTest, RightClickNearALineOffersDeleteWhichDisconnects)
{
    // On the straight line between the centres, away from every box and from the gain handle.
    const auto a = centre (Node::in), b = centre (Node::out);
    const auto nearLine = juce::Point<int> (a.x + (b.x - a.x) / 4, a.y + 6);

    const auto before = values();
    deleteAt (nearLine);
    EXPECT_EQ (changedParameters (before, values()), ids ({ connectionSwitchId (Node::in, Node::out) }));

    // 15 pixels off the line there is nothing to delete, and no menu.
    dragConnection (Node::in, Node::out);
    EXPECT_TRUE (rightClick ({ nearLine.x, a.y + 15 }).isEmpty());
}

TEST_F (NetworkWindowTest, RightClickOnANodeShowsTheEffectNamesAndChangesNothing)
{
    const auto before = values();

    for (auto node : { Node::in, Node::out })
        EXPECT_TRUE (rightClick (centre (node)).isEmpty()) << "node " << node;

    EXPECT_EQ (rightClick (centre (Node::chorus)),
               juce::StringArray ({ "Reverb", "Delay", "Chorus", "Phasor", "Distortion", "Decimator",
                                    "Vibrato", "Tremola", "PitchShift", "CombFilter" }));
    EXPECT_TRUE (GuiHarness::chooseMenuItem ("Delay"));
    EXPECT_TRUE (changedParameters (before, values()).empty());
}

TEST_F (NetworkWindowTest, GainHandleDragsTheGainOneHundredPixelsPerRange)
{
    struct Case { float startGain; int dy; float expectedNormalised; };
    const auto normalised = [] (float gain) { return (gain - 0.01f) / 0.99f; };

    for (const auto& c : { Case { 0.2f, -50, normalised (0.2f) + 0.5f },
                           Case { 0.95f, -50, 1.0f },
                           Case { 0.5f, 30, normalised (0.5f) - 0.3f },
                           Case { 0.3f, 100, 0.0f } })
    {
        SCOPED_TRACE (c.startGain);
        const auto id = connectionGainId (Node::in, Node::out);
        setParameter (processor, id, c.startGain);
        settle();

        const auto handle = window().getConnectionHandle (Node::in, Node::out);
        const auto before = values();
        GuiHarness::drag (window(), handle, handle + juce::Point<int> (0, c.dy));

        // Each drag step lands on the gain's 0.01 grid, so ten steps may end one grid step off.
        EXPECT_EQ (changedParameters (before, values()), ids ({ id }));
        EXPECT_NEAR (processor.valueTreeState.getParameter (id)->getValue(), c.expectedNormalised, 0.0102f);
    }
}

TEST_F (NetworkWindowTest, DraggingABoxMovesItsNodeInReferencePixels)
{
    struct Case { int width; int node; juce::Point<int> delta; int expectedX, expectedY; };

    // At 750 wide the "Reverb" box (100, 250) sits at (75, 187); moved by (60, -30) it is at
    // (135, 157), which is (180, 209.3) in reference pixels. "In" pushed past the top-left
    // corner stops at 0.
    for (const auto& c : { Case { 1000, Node::reverb, { 100, -50 }, 200, 200 },
                           Case { 750, Node::reverb, { 60, -30 }, 180, 209 },
                           Case { 1000, Node::in, { -200, -100 }, 0, 0 } })
    {
        SCOPED_TRACE (c.width);
        setParameter (processor, nodeXId (Node::reverb), 100.0f);
        setParameter (processor, nodeYId (Node::reverb), 250.0f);
        ASSERT_EQ (getParameter (processor, nodeXId (c.node)), 100.0f);   // the default places
        ASSERT_EQ (getParameter (processor, nodeYId (c.node)), c.node == Node::in ? 50.0f : 250.0f);
        window().setSize (c.width, c.width * 3 / 5);
        settle (60);

        const auto from = centre (c.node);
        const auto before = values();
        GuiHarness::drag (window(), from, from + c.delta);

        EXPECT_EQ (changedParameters (before, values()), ids ({ nodeXId (c.node), nodeYId (c.node) }));
        EXPECT_EQ (getParameter (processor, nodeXId (c.node)), (float) c.expectedX);
        EXPECT_EQ (getParameter (processor, nodeYId (c.node)), (float) c.expectedY);
    }
}

TEST_F (NetworkWindowTest, SizeSettingsScaleTheGraphAndAreStored)
{
    window().setSize (750, 450);
    settle (60);

    EXPECT_FLOAT_EQ (effectWindowScale, 0.75f);
    EXPECT_EQ (box (Node::delay).getWidth(), 52);
    EXPECT_EQ (box (Node::delay).getHeight(), 30);
    EXPECT_EQ (window().getEffectPanel().getBounds(), juce::Rectangle<int> (0, 450 - 187, 750, 187));

    const auto settings = processor.valueTreeState.state.getChildWithName ("lastSizeEffectWindow");
    EXPECT_EQ ((int) settings.getProperty ("width"), 750);
    EXPECT_EQ ((int) settings.getProperty ("height"), 450);

    // Resizing through the window frame keeps 5:3 within 750 x 450 ... 1000 x 600.
    window().setBoundsConstrained ({ 40, 40, 2000, 1200 });
    EXPECT_EQ (window().getBounds().getWidth(), 1000);
    EXPECT_EQ (window().getBounds().getHeight(), 600);
    window().setBoundsConstrained ({ 40, 40, 500, 200 });
    EXPECT_EQ (window().getBounds().getWidth(), 750);
    EXPECT_EQ (window().getBounds().getHeight(), 450);

    // The next window of this processor opens at the stored size.
    strip.reset();
    MainWindow reopened ("Effect Network", processor);
    EXPECT_EQ (reopened.getWidth(), 750);
    EXPECT_EQ (reopened.getHeight(), 450);
}

TEST_F (NetworkWindowTest, EditsWhileARebuildIsPendingAreAllKeptAndTheAudioFollows)
{
    constexpr int blockSize = 512, numBlocks = 24;
    processor.prepareToPlay (44100.0, blockSize);

    // The construction's rebuild has not run yet: every edit below is made while one is pending.
    ASSERT_TRUE (processor.routingChanged.load());

    const auto before = values();
    dragConnection (Node::in, Node::tremola);
    dragConnection (Node::tremola, Node::out);
    const auto a = centre (Node::in), b = centre (Node::out);
    deleteAt ({ a.x + (b.x - a.x) / 4, a.y + 5 });

    EXPECT_EQ (changedParameters (before, values()),
               ids ({ connectionSwitchId (Node::in, Node::tremola), connectionSwitchId (Node::tremola, Node::out),
                      connectionSwitchId (Node::in, Node::out) }));
    EXPECT_EQ (getParameter (processor, connectionSwitchId (Node::in, Node::tremola)), 1.0f);
    EXPECT_EQ (getParameter (processor, connectionSwitchId (Node::tremola, Node::out)), 1.0f);
    EXPECT_EQ (getParameter (processor, connectionSwitchId (Node::in, Node::out)), 0.0f);

    const auto byMouse = renderNote (processor, numBlocks, blockSize);

    _velunSynthAudioProcessor byParameters;
    routeOnly (byParameters, { { Node::in, Node::tremola }, { Node::tremola, Node::out } });
    byParameters.prepareToPlay (44100.0, blockSize);
    const auto expected = renderNote (byParameters, numBlocks, blockSize);

    _velunSynthAudioProcessor defaultRouting;
    defaultRouting.prepareToPlay (44100.0, blockSize);
    const auto dry = renderNote (defaultRouting, numBlocks, blockSize);

    ASSERT_GT (peak (expected), 0.05f);
    EXPECT_GT (largestDifference (expected, dry), 0.2f * peak (dry));   // the tremolo is audible
    EXPECT_LT (largestDifference (byMouse, expected), 1.0e-6f);
}

TEST_F (NetworkWindowTest, EditsAfterARebuildReachTheNextBlocks)
{
    constexpr int blockSize = 256, numBlocks = 16;
    processor.prepareToPlay (44100.0, blockSize);
    const auto firstBlock = renderNote (processor, 1, blockSize);
    ASSERT_FALSE (processor.routingChanged.load());

    dragConnection (Node::in, Node::vibrato);
    EXPECT_TRUE (processor.routingChanged.load());
    dragConnection (Node::vibrato, Node::out);
    const auto byMouse = renderNote (processor, numBlocks, blockSize, false);

    // The same two edits as whole-matrix writes, at the same moment of the note.
    _velunSynthAudioProcessor reference;
    reference.prepareToPlay (44100.0, blockSize);
    EXPECT_LT (largestDifference (renderNote (reference, 1, blockSize), firstBlock), 1.0e-6f);
    routeOnly (reference, { { Node::in, Node::vibrato }, { Node::in, Node::out }, { Node::vibrato, Node::out } });
    const auto expected = renderNote (reference, numBlocks, blockSize, false);

    _velunSynthAudioProcessor unchanged;
    unchanged.prepareToPlay (44100.0, blockSize);
    renderNote (unchanged, 1, blockSize);
    const auto dry = renderNote (unchanged, numBlocks, blockSize, false);

    EXPECT_GT (largestDifference (expected, dry), 0.1f * peak (dry));   // the vibrato path is heard
    EXPECT_LT (largestDifference (byMouse, expected), 1.0e-6f);
}

TEST_F (NetworkWindowTest, AProgramLoadRedrawsTheGraphAtTheNewPositionsAndRouting)
{
    // A program like the current state, with "Tremola" moved and routed alone between "In"
    // and "Out".
    addPresetFromCurrentState (processor, "Moved");
    ASSERT_FALSE (processor.presets.empty());
    const auto program = (int) processor.presets.size();
    auto& preset = processor.presets.back();
    preset.nodeX[Node::tremola] = 610;
    preset.nodeY[Node::tremola] = 140;

    for (auto& row : preset.routingSwitches)
        row.fill (0);

    preset.routingSwitches[Node::in][Node::tremola] = 1;
    preset.routingSwitches[Node::tremola][Node::out] = 1;

    ASSERT_NE (box (Node::tremola).getPosition(), juce::Point<int> (610, 140));
    processor.setCurrentProgram (program);
    settle (100);

    for (int n = 0; n < numEffectNodes; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (box (n).getPosition(), juce::Point<int> (preset.nodeX[(size_t) n], preset.nodeY[(size_t) n]));
    }

    // The loaded routing is the one the mouse now works on: its gain handle answers.
    const auto handle = window().getConnectionHandle (Node::in, Node::tremola);
    const auto before = values();
    GuiHarness::drag (window(), handle, handle + juce::Point<int> (0, -10));
    EXPECT_EQ (changedParameters (before, values()), ids ({ connectionGainId (Node::in, Node::tremola) }));
}

TEST_F (NetworkWindowTest, AStateRestoreRedrawsTheGraph)
{
    _velunSynthAudioProcessor other;
    setParameter (other, nodeXId (Node::chorus), 555.0f);
    setParameter (other, nodeYId (Node::chorus), 123.0f);
    connect (other, Node::in, Node::chorus, 0.5f);
    connect (other, Node::chorus, Node::out, 0.5f);

    juce::MemoryBlock state;
    other.getStateInformation (state);

    ASSERT_NE (box (Node::chorus).getPosition(), juce::Point<int> (555, 123));
    processor.setStateInformation (state.getData(), (int) state.getSize());
    settle (300);

    EXPECT_EQ (box (Node::chorus).getPosition(), juce::Point<int> (555, 123));

    // The new connection's handle is live at once: hovering it and dragging it edits that gain.
    const auto handle = window().getConnectionHandle (Node::in, Node::chorus);
    const auto before = values();
    GuiHarness::drag (window(), handle, handle + juce::Point<int> (0, -10));
    EXPECT_EQ (changedParameters (before, values()), ids ({ connectionGainId (Node::in, Node::chorus) }));
}

TEST_F (NetworkWindowTest, Snapshots)
{
    clearRouting (processor);
    connect (processor, Node::in, Node::chorus, 1.0f);
    connect (processor, Node::chorus, Node::delay, 0.6f);
    connect (processor, Node::delay, Node::reverb, 0.3f);
    connect (processor, Node::reverb, Node::out, 0.95f);
    connect (processor, Node::in, Node::out, 0.05f);
    GuiHarness::pump (150);

    auto file = GuiHarness::snapshot (window(), "effect-network-default");
    EXPECT_GT (file.getSize(), 0);

    window().setSize (750, 450);
    GuiHarness::pump (100);
    GuiHarness::mouseMove (window(), window().getConnectionHandle (Node::chorus, Node::delay));
    GuiHarness::pump (60);
    file = GuiHarness::snapshot (window(), "effect-network-minimum-five-nodes");
    EXPECT_GT (file.getSize(), 0);
}
