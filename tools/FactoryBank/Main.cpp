// Writes the factory bank: the 49 factory presets as the bank file that the plug-in opens first.
// Usage: velun-factory-bank <output folder>   (writes <output folder>/Factory.json)

#include "engine/VelunSynthAudioProcessor.h"
#include "presets/BankFiles.h"
#include "presets/FactoryPresets.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velun-factory-bank <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // The processor opens "Factory" while it is built; keep that inside the output folder.
    setPluginFolderOverride (folder);

    auto processor = std::make_unique<_velunSynthAudioProcessor>();
    buildFactoryPresets (*processor);

    const auto bank = folder.getChildFile ("Factory.json");
    const auto result = writePresetBankFile (processor->presets, bank);

    if (result.failed())
    {
        std::cerr << result.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << "wrote " << processor->presets.size() << " presets to " << bank.getFullPathName() << "\n";
    return 0;
}
