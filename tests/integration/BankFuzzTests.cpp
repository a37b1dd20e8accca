// Damaged bank files, the way a user meets them: the plug-in opens with whatever its bank file
// in the module's folder holds, and the user picks its programs. The tests work on a copy of the
// built bundle, so that each instance they create reads the damaged "Factory.json" of that copy
// and the bundle the other tests load stays as built. No instance may crash, hang or render
// anything non-finite or beyond +-1, and each must sound exactly as a fresh one once the good
// state is restored and it starts anew.

#include "FuzzRig.h"
#include "tests/helpers/BankDamager.h"

using namespace FuzzRig;

namespace
{
    /** A copy of the built bundle in a temporary folder, removed with this object. */
    struct BundleCopy
    {
        explicit BundleCopy (const juce::String& name)
        {
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("velun-bank-fuzz-" + juce::String (juce::Time::currentTimeMillis())
                                        + "-" + juce::String (juce::Random::getSystemRandom().nextInt()) + "-" + name);
            bundle = folder.getChildFile (LoadedPlugin::getBuiltBundle().getFileName());
            copied = LoadedPlugin::getBuiltBundle().copyDirectoryTo (bundle);
        }

        ~BundleCopy()   { folder.deleteRecursively(); }

        juce::File bankFile() const   { return bundle.getChildFile (VELUN_BUNDLE_MODULE_FOLDER).getChildFile ("Factory.json"); }

        juce::File folder, bundle;
        bool copied = false;
    };

    /** A small good bank: the first presets of the factory bank as built. */
    juce::var makeGoodBank()
    {
        const auto factory = juce::JSON::parse (LoadedPlugin::getBuiltBundle().getChildFile (VELUN_BUNDLE_MODULE_FOLDER)
                                                                             .getChildFile ("Factory.json"));
        juce::Array<juce::var> firstPresets;

        if (auto* all = factory[presetBankKey.toRawUTF8()].getArray())
            for (int k = 0; k < juce::jmin (3, all->size()); ++k)
                firstPresets.add ((*all)[k]);

        auto* bank = new juce::DynamicObject();
        bank->setProperty (presetBankKey, firstPresets);
        return juce::var (bank);
    }

    //==============================================================================
    constexpr int banksPerCase = 100;   // each instance takes a while to build: the unit tests take the bulk
    constexpr int recoveryCheckInterval = 25;

    struct BankFuzz  : public ::testing::TestWithParam<int> {};
}

TEST_P (BankFuzz, DamagedBankFilesNeitherBreakTheInstanceNorItsPrograms)
{
    const auto seed = (juce::uint32) (0xba4c0000 + GetParam());
    const BundleCopy copy ("seed" + juce::String (GetParam()));
    ASSERT_TRUE (copy.copied);

    const auto goodBank = makeGoodBank();
    ASSERT_EQ (goodBank[presetBankKey.toRawUTF8()].size(), 3);
    ASSERT_TRUE (copy.bankFile().replaceWithText (juce::JSON::toString (goodBank)));

    const auto goodState = makeGoodState();
    ASSERT_GT (goodState.getSize(), 0u);

    juce::AudioBuffer<float> freshRender;
    {
        LoadedPlugin fresh (copy.bundle);
        ASSERT_TRUE (fresh.isLoaded()) << fresh.getLoadError();
        ASSERT_EQ (fresh.getNumPrograms(), 4);
        restartInGoodState (fresh, goodState);
        freshRender = fresh.renderBlocks (phraseBlocks, phrase());
        ASSERT_FALSE (isSilent (freshRender));
    }

    BankDamager damager (goodBank, seed);
    Watchdog watchdog (30);
    int failures = 0;
    int programsPlayed = 0;

    for (int i = 0; i < banksPerCase && failures < 5; ++i)
    {
        const auto kind = (BankDamager::Kind) (i % BankDamager::numKinds);
        const auto bank = damager.make (kind);
        const auto name = "seed " + std::to_string (seed) + ", bank " + std::to_string (i) + " ("
                        + BankDamager::kindNames[(size_t) kind] + ", " + std::to_string (bank.getSize()) + " bytes)";
        watchdog.beat (name);
        SCOPED_TRACE (name);

        ASSERT_TRUE (copy.bankFile().replaceWithData (bank.getData(), bank.getSize()));

        // the user opens the plug-in and goes through its programs
        LoadedPlugin plugin (copy.bundle);
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
        ASSERT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

        // a bank that gave no presets leaves "Init" alone, which a VST3 host lists as no programs
        const auto numPrograms = plugin.getNumPrograms();
        std::string bad = firstBadSample (plugin.renderBlocks (1, heldNote (60)));
        EXPECT_EQ (bad, "") << "as opened";

        for (const auto program : { 1, 2, numPrograms - 1 })
        {
            if (program < 1 || program >= numPrograms || ! bad.empty())
                continue;

            plugin.selectProgram (program);
            ++programsPlayed;
            bad = firstBadSample (plugin.renderBlocks (1, heldNote (48 + i % 24)));
            EXPECT_EQ (bad, "") << "program " << program << " of " << numPrograms;
        }

        failures += bad.empty() ? 0 : 1;

        if (i % recoveryCheckInterval == recoveryCheckInterval - 1)
        {
            restartInGoodState (plugin, goodState);
            const auto recovered = firstDifference (plugin.renderBlocks (phraseBlocks, phrase()), freshRender);
            EXPECT_EQ (recovered, "") << "after the good state and a new start";
            failures += recovered.empty() ? 0 : 1;
        }
    }

    // most damaged banks still read, at least in part: their programs must have been played
    EXPECT_GT (programsPlayed, banksPerCase / 2);
}

INSTANTIATE_TEST_SUITE_P (Seeds, BankFuzz, ::testing::Range (0, 4));
