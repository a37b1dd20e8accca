/*
 * Turns one good bank into damaged byte blocks. The bank is written out as JSON text once, and
 * make() picks a routine that cuts, edits or rebuilds that text, or invents bytes of its own. The
 * random choices come from one generator, so a result depends on the seed and on the make() calls
 * before it: replaying a failure needs the same calls in the same order. The good bank must be a
 * JSON object holding a non-empty array of presets with values and a name, since the routines look
 * these up without checking.
 */
#pragma once

#include "parameters/ParameterDescriptors.h"

#include <juce_core/juce_core.h>

#include <array>
#include <random>

//==============================================================================
/** Makes damaged bank files from a good bank, for the fuzz tests of bank reading. Each kind is
    one way a file goes bad; a seed fixes the whole sequence. Every result ends with the zero
    byte that bank files end with, unless the damage took it away.
*/
class BankDamager
{
public:
    // numKinds must stay last: it is the count of kinds and the size of kindNames, not a kind, and
    // make() answers it with an empty block.
    enum Kind
    {
        truncated, bitFlipped, deeplyNested, nonFiniteValues, hugeValues, wrongTypes,
        randomBytes, wrongKeys, numKinds
    };

    // Indexed by Kind, so the order must follow the enum. A missing name would leave a null
    // pointer at the end rather than fail to compile.
    static constexpr std::array<const char*, numKinds> kindNames
    {
        "truncated", "bit-flipped", "deeply nested", "non-finite values", "huge values",
        "wrong types", "random bytes", "wrong keys"
    };

    BankDamager (const juce::var& goodBankToDamage, juce::uint32 seed)
        : goodBank (goodBankToDamage), random (seed)
    {
        goodText = juce::JSON::toString (goodBank);
    }

    juce::MemoryBlock make (Kind kind)
    {
        switch (kind)
        {
            case truncated:       return text (goodText.substring (0, uniform (0, goodText.length() - 1)));
            case bitFlipped:      return flipBits();
            case deeplyNested:    return nest();
            case nonFiniteValues: return replaceValues ({ "1e999", "-1e999", "NaN", "nan", "Infinity", "-Infinity",
                                                          "inf", "1e400", "-1e309" });
            // Finite values around the edges of number types: 1e300 fits a double but not a float,
            // 2147483648 is one above the largest 32-bit int, and 1e-320 is too small for a float.
            case hugeValues:      return replaceValues ({ "3.4028235e38", "-3.4028235e38", "1e30", "-1e30", "1e300",
                                                          "2147483648", "-2147483649", "99999999999999999999999",
                                                          "1e-320", "-0", "1e10", "4294967296" });
            case wrongTypes:      return replaceValues ({ "\"abc\"", "\"\"", "\"1e999\"", "\"nan\"", "null", "true",
                                                          "false", "[]", "[1,2]", "{}", "{\"a\":1}", "\"12abc\"" });
            case randomBytes:     return makeRandomBytes();
            case wrongKeys:       return breakStructure();
            case numKinds:        break;
        }

        return {};
    }

private:
    // Both ends are included, and low must not exceed high. Each call moves the generator on, so
    // an added or removed call changes what follows for a given seed.
    int uniform (int low, int high)   { return std::uniform_int_distribution<int> (low, high) (random); }

    template <typename Element>
    const Element& pick (const std::initializer_list<Element>& list)
    {
        // The reference points into the caller's braced list, which lives until the end of the
        // full expression: copy the result to keep it.
        return *(list.begin() + uniform (0, (int) list.size() - 1));
    }

    static juce::MemoryBlock text (const juce::String& bankText)
    {
        juce::MemoryBlock bytes (bankText.toRawUTF8(), bankText.getNumBytesAsUTF8());
        const char zero = 0;
        bytes.append (&zero, 1);   // bank files end with a zero byte
        return bytes;
    }

    juce::MemoryBlock flipBits()
    {
        auto damaged = text (goodText);
        auto* bytes = static_cast<juce::uint8*> (damaged.getData());

        // 1 to 40 flips, drawn with repeats: the same bit hit twice is back to its good value. The
        // last index is the closing zero byte, which can be hit too.
        for (int k = uniform (1, 40); --k >= 0;)
            bytes[uniform (0, (int) damaged.getSize() - 1)] ^= (juce::uint8) (1u << uniform (0, 7));

        return damaged;
    }

    juce::MemoryBlock nest()
    {
        // Depth 2 gives [[1]] or {"a":{"a":1}}; one time in three the closing brackets are left
        // off.
        const auto depth = pick ({ 16, 31, 32, 33, 64, 1000, 100000 });
        const auto isArray = uniform (0, 1) == 0;
        const auto open = juce::String (isArray ? "[" : "{\"a\":");
        const auto close = juce::String (isArray ? "]" : "}");
        const auto nesting = juce::String::repeatedString (open, depth) + "1"
                           + (uniform (0, 2) == 0 ? juce::String() : juce::String::repeatedString (close, depth));

        switch (uniform (0, 2))
        {
            case 0:  return text (nesting);
            case 1:  return text ("{\"" + presetBankKey + "\": [" + nesting + "]}");
            default:
            {
                // inside a preset of the good bank, as one of its values
                const auto at = goodText.indexOf ("\"PresetName\"");
                return text (goodText.substring (0, at) + "\"deep\": " + nesting + ", " + goodText.substring (at));
            }
        }
    }

    /** The good bank with some of its numbers written as `replacements`. */
    juce::MemoryBlock replaceValues (const std::initializer_list<const char*>& replacements)
    {
        auto damaged = goodText;
        // One time in four up to 400 attempts, otherwise up to 8. An attempt that lands on a
        // string, array or object changes nothing.
        const auto count = uniform (1, uniform (0, 3) == 0 ? 400 : 8);

        for (int k = 0; k < count; ++k)
        {
            // a number follows ": " in the framework's JSON
            auto at = damaged.indexOf (uniform (0, damaged.length() - 1), ": ");

            // Past the last value the search wraps to the first one.
            if (at < 0)
                at = damaged.indexOf (": ");

            const auto start = at + 2;
            auto end = start;

            // From "a": 0.5, this takes 0.5 alone. A value replaced earlier can be hit again: of
            // -Infinity only the minus sign counts as a number, which may leave 1e400Infinity.
            while (end < damaged.length() && juce::String ("0123456789.-+eE").containsChar (damaged[end]))
                ++end;

            if (end > start)
                damaged = damaged.substring (0, start) + pick (replacements) + damaged.substring (end);
        }

        return text (damaged);
    }

    juce::MemoryBlock makeRandomBytes()
    {
        // May be empty, and no closing zero byte is added.
        juce::MemoryBlock bytes ((size_t) uniform (0, pick ({ 16, 256, 4096 })));

        for (size_t k = 0; k < bytes.getSize(); ++k)
            bytes[k] = (char) uniform (0, 255);

        // some start as a bank would
        if (uniform (0, 1) == 0)
        {
            const auto start = "{\n  \"" + presetBankKey + "\": [\n";
            bytes.insert (start.toRawUTF8(), start.getNumBytesAsUTF8(), 0);
        }

        return bytes;
    }

    juce::MemoryBlock breakStructure()
    {
        // Parsed afresh because the preset objects are shared by reference: edits made through
        // presets show up in bank, and must not reach goodBank.
        auto bank = juce::JSON::parse (goodText);
        auto* object = bank.getDynamicObject();
        auto presets = object->getProperty (presetBankKey);

        switch (uniform (0, 7))
        {
            case 0:  return text ("");
            case 1:  return text (juce::JSON::toString (presets));   // the array alone
            case 2:
                object->removeProperty (presetBankKey);
                object->setProperty (pick ({ "Presets", "velunsynthpresets", "" }), presets);
                break;
            case 3:
                object->setProperty (presetBankKey, pick ({ juce::var ("text"), juce::var (3.5), juce::var(),
                                                            juce::var (juce::Array<juce::var> { 1, "a", juce::var() }) }));
                break;
            case 4:
                // presets that lack some of their values, or hold unknown ones
                for (auto& preset : *presets.getArray())
                    if (auto* values = preset.getDynamicObject())
                    {
                        auto& properties = values->getProperties();

                        // Removes between one and all of the values; the size is read again for
                        // each pick because it shrinks.
                        for (int k = uniform (1, properties.size()); --k >= 0 && properties.size() > 0;)
                            properties.remove (properties.getName (uniform (0, properties.size() - 1)));

                        values->setProperty ("notAParameter", 1.0e30);
                    }
                break;
            case 5:
            {
                // very many presets
                juce::Array<juce::var> many;

                // With three presets, k = 199, 198, 197 picks presets 1, 0, 2. The entries are
                // references to the same objects, not copies.
                for (int k = uniform (200, 2000); --k >= 0;)
                    many.add (presets[k % presets.size()]);

                object->setProperty (presetBankKey, many);
                break;
            }
            case 6:
            {
                // a zero byte inside: the reader stops there
                auto damaged = text (goodText);
                static_cast<char*> (damaged.getData())[uniform (0, (int) damaged.getSize() - 1)] = 0;
                return damaged;
            }
            default:
                // names and values that a file system or a menu may choke on
                for (auto& preset : *presets.getArray())
                    if (auto* values = preset.getDynamicObject())
                        values->setProperty ("PresetName", pick ({ juce::var (juce::String::repeatedString ("x", 100000)),
                                                                   juce::var ("\n\t/\\"), juce::var (1.0e300),
                                                                   juce::var() }));
                break;
        }

        return text (juce::JSON::toString (bank));
    }

    const juce::var goodBank;
    juce::String goodText;
    std::mt19937 random;
};
