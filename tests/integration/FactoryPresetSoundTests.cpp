// Every factory preset played through the built module the way a musician tries a new sound:
// level, low end, short notes, high notes and whether it is worth a slot of its own.
//
// VELUN_WRITE_PRESET_RENDERS=1 also writes each preset's renders (WAV) and a spectrogram (PNG)
// into <build folder>/preset-renders.

#include "ListeningSession.h"
#include "LoadedPlugin.h"
#include "SignalMeasures.h"
#include "SoundJudging.h"
#include "SonogramImage.h"
#include "WavOutput.h"

#include <gtest/gtest.h>

#include <iostream>

namespace juce
{
    // The framework's own dispatcher (Linux): the plug-in's timers run on our message loop.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace SoundJudging;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double referenceRate = 192000.0;   // high enough that nothing folds back below 16 kHz
    constexpr int blockSize = 512;
    constexpr int numFactoryPresets = 49;

    //==============================================================================
    // What a factory preset must do, at the velocity our host plays.
    constexpr double quietestChordDb = -22.0, loudestChordDb = -14.0;   // chord RMS while held
    constexpr float clipLevel = 0.99f;                                  // the output clips at 1
    constexpr double largestDcShare = 0.01;                             // of the held low notes' RMS
    constexpr double largestSubsonicShare = 0.01;                       // 3 to 20 Hz, of their RMS
    constexpr double halfSecondReachDb = -10.0;   // loudest 50 ms of a half-second note, against the chord
    constexpr double loudestAliasDb = -40.0;      // below 16 kHz at C6, against the strongest partial
    constexpr double nearestAllowedDistance = 4.0;   // spectral + envelope, dB

    // Stretches of the passages that the figures are taken from.
    constexpr double chordHoldSeconds = 1.5;
    constexpr double lowNoteFromSeconds = 0.5, lowNoteToSeconds = 2.0;   // the sustain, past the attack
    constexpr double aliasWindowStarts[] { 0.05, 0.75 };   // the attack, then the sustain

    //==============================================================================
    /** The three given rows keep their values; these are the checks those values cannot pass. */
    struct GivenRowAllowance
    {
        int program;
        bool levelWindow, halfSecondNote, lowEnd, alias;
        const char* reason;
    };

    constexpr GivenRowAllowance givenRowAllowances[]
    {
        { 2,  true,  false, true,  false, "its given row plays at about -27 dBFS, two octaves below the key "
                                          "(a held C2 sounds at 16 Hz)" },
        { 43, true,  true,  true,  false, "its given master volume is 0 (silent until turned up), and its given "
                                          "LFOs swing the pitch of a square an octave below the key by 4 Hz and "
                                          "chop its level with a saw, which spreads a held C2 below 20 Hz; its DC, "
                                          "peaks and high notes are judged with the master volume at 1" },
    };

    const GivenRowAllowance* findAllowance (int program)
    {
        for (auto& allowance : givenRowAllowances)
            if (allowance.program == program)
                return &allowance;

        return nullptr;
    }

    /** "Factory 1"'s given row is the default sound, so it is a copy of "Init" by design. */
    bool isGivenCopyOfInit (int programA, int programB)
    {
        return (programA == 0 && programB == 1) || (programA == 1 && programB == 0);
    }

    /** Where a silent row is heard from: its master volume, raised to 1. */
    constexpr int silentProgram = 43;

    //==============================================================================
    /** The plug-in's own state: what it holds, whether or not the host has been told yet. */
    juce::MemoryBlock stateFingerprint (LoadedPlugin& plugin)
    {
        return LoadedPlugin::getPluginChunk (plugin.saveState());
    }

    void runMessageLoop (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Chooses a program on the message thread (this one) and waits until the plug-in's state
        shows it: changed from before and then steady, however the plug-in hands the load over.
    */
    bool chooseProgram (LoadedPlugin& plugin, int program)
    {
        const auto before = stateFingerprint (plugin);

        if (! plugin.selectProgram (program))
            return false;

        auto previous = before;

        for (int attempt = 0; attempt < 200; ++attempt)
        {
            runMessageLoop (attempt == 0 ? 0 : 10);
            const auto now = stateFingerprint (plugin);

            if (now != before && now == previous)
                return true;

            previous = now;
        }

        return false;
    }

    /** A fresh instance playing a program (0 plays the default sound, "Init"). */
    std::unique_ptr<LoadedPlugin> loadProgram (int program)
    {
        auto plugin = std::make_unique<LoadedPlugin>();

        if (! plugin->isLoaded())
        {
            ADD_FAILURE() << plugin->getLoadError();
            return nullptr;
        }

        if (program > 0 && ! chooseProgram (*plugin, program))
        {
            ADD_FAILURE() << "program " << program << " never showed in the parameters";
            return nullptr;
        }

        if (program == silentProgram)
            plugin->setValue ("volumegen", 1.0f);

        return plugin;
    }

    juce::AudioBuffer<float> play (LoadedPlugin& plugin, const ListeningSession::Passage& passage, double rate)
    {
        if (! plugin.prepare (rate, blockSize, 2))
        {
            ADD_FAILURE() << "the plug-in refused " << rate << " Hz";
            return {};
        }

        const auto length = ListeningSession::lengthInSamples (passage, rate, blockSize);
        return plugin.renderBlocks (length / blockSize, ListeningSession::toMidi (passage, rate));
    }

    int samplesAt (double seconds)    { return juce::roundToInt (seconds * sampleRate); }

    double loudestFrameDb (const juce::AudioBuffer<float>& audio)
    {
        double loudest = -240.0;
        const auto frame = samplesAt (0.05);

        for (int start = 0; start + frame <= audio.getNumSamples(); start += frame)
            loudest = juce::jmax (loudest, toDb (rms (audio, start, frame)));

        return loudest;
    }

    juce::String nameOf (int program)
    {
        return program == 0 ? juce::String ("Init") : "Factory " + juce::String (program);
    }

    //==============================================================================
    bool rendersRequested()
    {
        return juce::SystemStats::getEnvironmentVariable ("VELUN_WRITE_PRESET_RENDERS", {}) == "1";
    }

    /** <build folder>/preset-renders; the bundle lies at <build>/VelunSynth_artefacts/<config>/VST3. */
    juce::File renderFolder()
    {
        return LoadedPlugin::getBuiltBundle().getParentDirectory().getParentDirectory().getParentDirectory()
                   .getParentDirectory().getChildFile ("preset-renders");
    }

    /** Writes the passages one after another as a WAV file and its spectrogram as a PNG. */
    void writeRenders (const juce::String& name, const std::vector<juce::AudioBuffer<float>>& passages)
    {
        int total = 0;

        for (auto& passage : passages)
            total += passage.getNumSamples();

        juce::AudioBuffer<float> joined (2, total);
        std::vector<int> starts;
        int position = 0;

        for (auto& passage : passages)
        {
            starts.push_back (position);

            for (int c = 0; c < 2; ++c)
                joined.copyFrom (c, position, passage, c, 0, passage.getNumSamples());

            position += passage.getNumSamples();
        }

        auto folder = renderFolder();
        ASSERT_TRUE (folder.createDirectory()) << folder.getFullPathName();

        const auto base = name.replaceCharacter (' ', '-');
        juce::String error;
        EXPECT_TRUE (velun::writeWavFile (folder.getChildFile (base + ".wav"), joined, sampleRate, 24, error)) << error;

        juce::String title = name + ":";

        for (auto& passage : ListeningSession::passages())
            title << "  " << passage.name;

        EXPECT_TRUE (SpectrogramImage::writePng (SpectrogramImage::draw (joined, sampleRate, title, starts),
                                                 folder.getChildFile (base + ".png")));
    }
}

//==============================================================================
class FactoryPresetSound  : public testing::TestWithParam<int> {};

TEST_P (FactoryPresetSound, IsLoudEnoughUnclippedCleanInTheLowEndAndAtC6)
{
    const auto program = GetParam();
    const auto* allowance = findAllowance (program);
    auto plugin = loadProgram (program);
    ASSERT_NE (plugin, nullptr);

    std::vector<juce::AudioBuffer<float>> passages;

    for (auto& passage : ListeningSession::passages())
        passages.push_back (play (*plugin, passage, sampleRate));

    const auto highReference = play (*plugin, ListeningSession::passages()[ListeningSession::highNote], referenceRate);

    for (auto& audio : passages)
        ASSERT_TRUE (SignalMeasures::allFinite (audio));

    if (rendersRequested())
        writeRenders (nameOf (program), passages);

    const auto& chord = passages[ListeningSession::chord];
    const auto chordDb = toDb (rms (chord, 0, samplesAt (chordHoldSeconds)));

    float peak = 0.0f;

    for (auto& audio : passages)
        peak = juce::jmax (peak, SignalMeasures::peak (audio));

    double dc = 0.0, subsonic = 0.0;

    for (auto index : { ListeningSession::lowNote, ListeningSession::lowerNote })
    {
        const auto& low = passages[(size_t) index];
        const auto from = samplesAt (lowNoteFromSeconds), length = samplesAt (lowNoteToSeconds) - from;
        dc = juce::jmax (dc, dcShare (low, from, length));
        subsonic = juce::jmax (subsonic, subsonicShare (low, from, length, sampleRate));
    }

    const auto halfSecondReach = loudestFrameDb (passages[ListeningSession::halfSecondNote]) - chordDb;
    AliasFinding alias;

    for (auto from : aliasWindowStarts)
    {
        const auto found = findAliases (passages[ListeningSession::highNote], sampleRate, highReference, referenceRate, from);

        if (found.worstDb > alias.worstDb)
            alias = found;
    }

    std::cout << nameOf (program) << ": chord " << juce::String (chordDb, 1) << " dBFS, peak "
              << juce::String (toDb (peak), 1) << " dBFS, DC " << juce::String (dc * 100.0, 2) << " %, 3-20 Hz "
              << juce::String (subsonic * 100.0, 2) << " %, half-second note " << juce::String (halfSecondReach, 1)
              << " dB, worst alias at C6 " << juce::String (alias.worstDb, 1) << " dB ("
              << juce::String (alias.frequency, 0) << " Hz)\n";

    const auto exempt = [allowance] (bool GivenRowAllowance::* check) { return allowance != nullptr && allowance->*check; };
    const auto why = allowance != nullptr ? allowance->reason : "";

    if (exempt (&GivenRowAllowance::levelWindow))
    {
        std::cout << "  level window not held: " << why << "\n";
    }
    else
    {
        EXPECT_GE (chordDb, quietestChordDb) << "too quiet";
        EXPECT_LE (chordDb, loudestChordDb) << "too loud";
    }

    EXPECT_LT (peak, clipLevel) << "clips";

    if (exempt (&GivenRowAllowance::lowEnd))
    {
        std::cout << "  3-20 Hz bound not held: " << why << "\n";
    }
    else
    {
        EXPECT_LT (subsonic, largestSubsonicShare) << "pumps below 20 Hz on a held low note";
    }

    EXPECT_LT (dc, largestDcShare) << "DC on a held low note";

    if (exempt (&GivenRowAllowance::halfSecondNote))
        std::cout << "  half-second note not judged: " << why << "\n";
    else
        EXPECT_GE (halfSecondReach, halfSecondReachDb) << "a half-second note hardly sounds";

    EXPECT_LT (alias.worstDb, loudestAliasDb) << alias.count << " alias partials at C6, the worst at "
                                              << alias.frequency << " Hz";
}

INSTANTIATE_TEST_SUITE_P (EveryFactoryPreset, FactoryPresetSound, testing::Range (1, numFactoryPresets + 1),
                          [] (const testing::TestParamInfo<int>& paramInfo) { return "Factory" + std::to_string (paramInfo.param); });

//==============================================================================
TEST (FactoryPresetSounds, NoPresetIsANearCopyOfInitOrOfAnother)
{
    // Colour (band levels of the chord and a low note, loudness taken out) and shape over time
    // (50 ms frames of chord, low note and a half-second note, against their loudest).
    struct Heard
    {
        int program;
        std::vector<double> colour, shape;
    };

    const auto& passages = ListeningSession::passages();
    std::vector<Heard> heard;

    for (int program = 0; program <= numFactoryPresets; ++program)
    {
        auto plugin = loadProgram (program);
        ASSERT_NE (plugin, nullptr);

        const auto chord = play (*plugin, passages[ListeningSession::chord], sampleRate);
        const auto low = play (*plugin, passages[ListeningSession::lowNote], sampleRate);
        const auto half = play (*plugin, passages[ListeningSession::halfSecondNote], sampleRate);

        Heard h { program, spectralShape (chord, 0, samplesAt (chordHoldSeconds), sampleRate), {} };
        const auto lowColour = spectralShape (low, 0, samplesAt (lowNoteToSeconds), sampleRate);
        h.colour.insert (h.colour.end(), lowColour.begin(), lowColour.end());

        juce::AudioBuffer<float> joined (2, chord.getNumSamples() + low.getNumSamples() + half.getNumSamples());
        int position = 0;

        for (auto* part : { &chord, &low, &half })
        {
            for (int c = 0; c < 2; ++c)
                joined.copyFrom (c, position, *part, c, 0, part->getNumSamples());

            position += part->getNumSamples();
        }

        h.shape = envelopeShape (joined, sampleRate);
        heard.push_back (std::move (h));
    }

    for (auto& a : heard)
    {
        double nearest = 1.0e9;
        int nearestProgram = -1;

        for (auto& b : heard)
        {
            if (a.program == b.program)
                continue;

            const auto colour = meanAbsoluteDifference (a.colour, b.colour);
            const auto shape = meanAbsoluteDifference (a.shape, b.shape);

            if (colour + shape < nearest)
            {
                nearest = colour + shape;
                nearestProgram = b.program;
            }

            if (b.program < a.program && ! isGivenCopyOfInit (a.program, b.program))
            {
                EXPECT_GT (colour + shape, nearestAllowedDistance)
                    << nameOf (a.program) << " and " << nameOf (b.program) << " (colour " << colour
                    << " dB, shape " << shape << " dB)";
            }
        }

        std::cout << nameOf (a.program) << ": nearest " << nameOf (nearestProgram) << ", "
                  << juce::String (nearest, 2) << " dB\n";
    }
}
