// Damaged state chunks, as a host may hand back after a crash, a bad disk or a foreign session:
// none may crash, hang or break the instance. Every chunk goes to two long-lived instances:
// one renders a block with a held note after it (the output must stay finite and within +-1),
// the other renders nothing until the good state is back and then must sound exactly as a
// reference that never saw a damaged chunk.

#include "FuzzRig.h"

#include <array>

using namespace FuzzRig;

namespace
{
    constexpr juce::uint32 xmlMagic = 0x21324356;   // what the framework puts before a state's XML

    juce::MemoryBlock withXmlHeader (const juce::String& text, juce::uint32 declaredLength)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) xmlMagic);
        out.writeInt ((int) declaredLength);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock withXmlHeader (const juce::String& text)
    {
        return withXmlHeader (text, (juce::uint32) text.getNumBytesAsUTF8() + 1);
    }

    //==============================================================================
    /** Makes damaged chunks from a good one. Each kind is one way a chunk goes bad; a seed fixes
        the whole sequence.
    */
    class ChunkDamager
    {
    public:
        enum Kind
        {
            truncated, bitFlipped, deeplyNested, nonFiniteValues, hugeValues, wrongSize,
            randomBytes, wrongAttributes, numKinds
        };

        static constexpr std::array<const char*, numKinds> kindNames
        {
            "truncated", "bit-flipped", "deeply nested", "non-finite values", "huge values",
            "wrong size", "random bytes", "wrong attributes"
        };

        ChunkDamager (const juce::MemoryBlock& goodChunk, juce::uint32 seed)
            : good (goodChunk), random (seed)
        {
            goodXml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
            jassert (goodXml != nullptr);
        }

        juce::MemoryBlock make (Kind kind)
        {
            switch (kind)
            {
                case truncated:       return truncate();
                case bitFlipped:      return flipBits();
                case deeplyNested:    return nest();
                case nonFiniteValues: return replaceValues ({ "nan", "NaN", "-nan", "inf", "-inf", "+inf", "infinity",
                                                              "-Infinity", "1e39", "-1e39", "1e400", "nan(0x7)" });
                case hugeValues:      return replaceValues ({ "3.4028235e38", "-3.4028235e38", "1e30", "-1e30", "1e300",
                                                              "2147483648", "-2147483649", "99999999999999999999",
                                                              "1e-45", "-0", "1e10", "-1e10" });
                case wrongSize:       return resize();
                case randomBytes:     return makeRandomBytes();
                case wrongAttributes: return breakAttributes();
                case numKinds:        break;
            }

            return {};
        }

    private:
        int uniform (int low, int high)   { return std::uniform_int_distribution<int> (low, high) (random); }

        template <typename Element>
        const Element& pick (const std::initializer_list<Element>& list)
        {
            return *(list.begin() + uniform (0, (int) list.size() - 1));
        }

        juce::MemoryBlock truncate()
        {
            return { good.getData(), (size_t) uniform (0, (int) good.getSize() - 1) };
        }

        juce::MemoryBlock flipBits()
        {
            auto damaged = good;
            auto* bytes = static_cast<juce::uint8*> (damaged.getData());
            const auto flips = uniform (1, 40);

            for (int k = 0; k < flips; ++k)
            {
                // now and then the header, whose eight bytes decide how the rest is read
                const auto index = uniform (0, 3) == 0 ? uniform (0, 7) : uniform (0, (int) damaged.getSize() - 1);
                bytes[index] ^= (juce::uint8) (1u << uniform (0, 7));
            }

            return damaged;
        }

        juce::MemoryBlock nest()
        {
            const auto depth = pick ({ 7, 8, 9, 10, 16, 100, 1000, 30000 });
            const auto tag = juce::String (pick ({ "a", "PARAM", "DorvSynth" }));
            juce::String open, close;

            for (int k = 0; k < depth; ++k)
            {
                open << "<" << tag << (uniform (0, 1) == 0 ? " id=\"cutoff\" value=\"0.5\">" : ">");
                close << "</" << tag << ">";
            }

            switch (uniform (0, 3))
            {
                case 0:  return withXmlHeader ("<DorvSynth>" + open + close + "</DorvSynth>");
                case 1:  return withXmlHeader ("<DorvSynth>" + open + "</DorvSynth>");   // never closed
                case 2:  return withXmlHeader (open + close);
                default:
                {
                    // the whole good state, with the nesting inside it
                    auto text = goodXml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
                    const auto at = text.indexOfChar ('>') + 1;
                    return withXmlHeader (text.substring (0, at) + open + close + text.substring (at));
                }
            }
        }

        juce::MemoryBlock replaceValues (const std::initializer_list<const char*>& values)
        {
            auto xml = std::make_unique<juce::XmlElement> (*goodXml);
            const auto numChildren = xml->getNumChildElements();
            const auto count = uniform (1, uniform (0, 3) == 0 ? numChildren : 8);

            for (int k = 0; k < count; ++k)
                if (auto* child = xml->getChildElement (uniform (0, numChildren - 1)))
                    child->setAttribute ("value", pick (values));

            return serialise (*xml);
        }

        juce::MemoryBlock resize()
        {
            const auto text = goodXml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
            const auto length = (juce::uint32) text.getNumBytesAsUTF8() + 1;

            switch (uniform (0, 5))
            {
                case 0:  return withXmlHeader (text, 0);
                case 1:  return withXmlHeader (text, (juce::uint32) uniform (1, (int) length - 1));
                case 2:  return withXmlHeader (text, length + (juce::uint32) uniform (1, 1 << 20));
                case 3:  return withXmlHeader (text, pick ({ 0x7fffffffu, 0x80000000u, 0xffffffffu }));
                case 4:
                {
                    // garbage after the text
                    auto damaged = withXmlHeader (text);
                    for (int k = uniform (1, 512); --k >= 0;)
                        damaged.append (&k, 1);
                    return damaged;
                }
                default:
                {
                    const auto whole = withXmlHeader (text);
                    return { whole.getData(), (size_t) uniform (0, 9) };   // not even a header
                }
            }
        }

        juce::MemoryBlock makeRandomBytes()
        {
            const auto size = uniform (0, pick ({ 16, 256, 4096 }));
            juce::MemoryBlock bytes ((size_t) size);

            for (size_t k = 0; k < bytes.getSize(); ++k)
                bytes[k] = (char) uniform (0, 255);

            // half of them look like the framework's chunk for their first eight bytes
            if (size >= 8 && uniform (0, 1) == 0)
            {
                const juce::uint32 header[2] { juce::ByteOrder::swapIfBigEndian (xmlMagic),
                                               juce::ByteOrder::swapIfBigEndian ((juce::uint32) uniform (0, size)) };
                std::memcpy (bytes.getData(), header, sizeof (header));
            }

            return bytes;
        }

        juce::MemoryBlock breakAttributes()
        {
            auto xml = std::make_unique<juce::XmlElement> (*goodXml);
            const auto numChildren = xml->getNumChildElements();

            switch (uniform (0, 7))
            {
                case 0:
                    xml->setTagName (pick ({ "dorvsynth", "DorvSynth2", "PARAM", "VST3PluginState" }));
                    break;

                case 1:
                    // elements of another kind, or none at all
                    for (auto* child : xml->getChildIterator())
                        if (uniform (0, 2) == 0)
                            child->setTagName (pick ({ "param", "PARAMETER", "X" }));
                    break;

                case 2:
                    // ids taken away, renamed, or made another parameter's
                    for (int k = uniform (1, numChildren); --k >= 0;)
                        if (auto* child = xml->getChildElement (uniform (0, numChildren - 1)))
                        {
                            if (uniform (0, 2) == 0)
                                child->removeAttribute ("id");
                            else if (uniform (0, 1) == 0)
                                child->setAttribute ("id", child->getStringAttribute ("id") + "x");
                            else
                                child->setAttribute ("id", xml->getChildElement (uniform (0, numChildren - 1))
                                                               ->getStringAttribute ("id"));
                        }
                    break;

                case 3:
                    // values missing or not numbers
                    for (int k = uniform (1, numChildren); --k >= 0;)
                        if (auto* child = xml->getChildElement (uniform (0, numChildren - 1)))
                        {
                            if (uniform (0, 1) == 0)
                                child->removeAttribute ("value");
                            else
                                child->setAttribute ("value", pick ({ "", "abc", "0x10", "1,5", "--1", " ", "1e", "true" }));
                        }
                    break;

                case 4:
                    // an id or a value thousands of characters long
                    if (auto* child = xml->getChildElement (uniform (0, numChildren - 1)))
                        child->setAttribute (uniform (0, 1) == 0 ? "id" : "value", juce::String::repeatedString ("9", uniform (100, 20000)));
                    break;

                case 5:
                    // every parameter twice, the second time with another value
                    for (int k = 0; k < numChildren; ++k)
                    {
                        auto* copy = new juce::XmlElement (*xml->getChildElement (k));
                        copy->setAttribute ("value", (double) uniform (-1000, 1000) / 10.0);
                        xml->addChildElement (copy);
                    }
                    break;

                case 6:
                    // children dropped: the state is only part of what it should be
                    for (int k = uniform (1, numChildren); --k >= 0 && xml->getNumChildElements() > 0;)
                        xml->removeChildElement (xml->getChildElement (uniform (0, xml->getNumChildElements() - 1)), true);
                    break;

                default:
                    // text and unknown elements among the parameters
                    xml->addTextElement ("stray text");
                    xml->createNewChildElement ("UNKNOWN")->setAttribute ("id", "cutoff");
                    xml->prependChildElement (new juce::XmlElement ("PARAM"));
                    break;
            }

            return serialise (*xml);
        }

        static juce::MemoryBlock serialise (const juce::XmlElement& xml)
        {
            juce::MemoryBlock chunk;
            juce::AudioProcessor::copyXmlToBinary (xml, chunk);
            return chunk;
        }

        const juce::MemoryBlock good;
        std::unique_ptr<juce::XmlElement> goodXml;
        std::mt19937 random;
    };

    //==============================================================================
    constexpr int chunksPerCase = 500;   // twenty cases: 10,000 chunks
    constexpr int recoveryCheckInterval = 50;

    struct StateFuzz  : public ::testing::TestWithParam<int> {};
}

TEST_P (StateFuzz, DamagedChunksNeitherBreakTheInstanceNorOutliveTheGoodState)
{
    const auto seed = (juce::uint32) (0x5eed0000 + GetParam());
    const auto goodState = makeGoodState();
    ASSERT_GT (goodState.getSize(), 0u);

    // a fresh instance's render of the good state, after the same restart the others get
    juce::AudioBuffer<float> freshRender;
    {
        LoadedPlugin fresh;
        ASSERT_TRUE (fresh.isLoaded()) << fresh.getLoadError();
        restartInGoodState (fresh, goodState);
        freshRender = fresh.renderBlocks (phraseBlocks, phrase());
        ASSERT_FALSE (isSilent (freshRender));
    }

    LoadedPlugin rendering, quiet, reference;

    for (auto* plugin : { &rendering, &quiet, &reference })
    {
        ASSERT_TRUE (plugin->isLoaded()) << plugin->getLoadError();
        plugin->restoreState (goodState);
        plugin->prepare (sampleRate, blockSize, 2);
    }

    ChunkDamager damager (LoadedPlugin::getPluginChunk (goodState), seed);
    Watchdog watchdog (30);
    int failures = 0;

    for (int i = 0; i < chunksPerCase && failures < 5; ++i)
    {
        const auto kind = (ChunkDamager::Kind) (i % ChunkDamager::numKinds);
        const auto chunk = damager.make (kind);
        const auto name = "seed " + std::to_string (seed) + ", chunk " + std::to_string (i) + " ("
                        + ChunkDamager::kindNames[(size_t) kind] + ", " + std::to_string (chunk.getSize()) + " bytes)";
        watchdog.beat (name);
        SCOPED_TRACE (name);

        rendering.restoreState (chunk);
        const auto bad = firstBadSample (rendering.renderBlocks (1, heldNote (48 + i % 24)));
        EXPECT_EQ (bad, "");

        // The quiet one renders only the good state, in step with the reference. Both start
        // anew first: a chunk that switched "syhthMono" may have had the voices rebuilt meanwhile,
        // and new voices do not carry what the reference's voices carry from the last phrase.
        quiet.restoreState (chunk);

        for (auto* plugin : { &quiet, &reference })
        {
            plugin->restoreState (goodState);
            plugin->prepare (sampleRate, blockSize, 2);
        }
        const auto difference = firstDifference (quiet.renderBlocks (phraseBlocks, phrase()),
                                                 reference.renderBlocks (phraseBlocks, phrase()));
        EXPECT_EQ (difference, "");

        if (i % recoveryCheckInterval == recoveryCheckInterval - 1)
        {
            restartInGoodState (rendering, goodState);
            const auto recovered = firstDifference (rendering.renderBlocks (phraseBlocks, phrase()), freshRender);
            EXPECT_EQ (recovered, "") << "the rendering instance after the good state and a new start";
            failures += recovered.empty() ? 0 : 1;
        }

        failures += (bad.empty() ? 0 : 1) + (difference.empty() ? 0 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P (Seeds, StateFuzz, ::testing::Range (0, 20));
