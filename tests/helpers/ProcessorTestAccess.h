/*
 * Forwards calls and hands out references to one processor's internals, keeping no state of its
 * own. Tests can run a single stage without a whole block, and can set up the fields it reads
 * beforehand or look at the results after. What a test writes through a reference changes the
 * processor itself. No locking is done, so the processor must not be running on another thread
 * meanwhile.
 */
#pragma once

#include "engine/VelunSynthAudioProcessor.h"

//==============================================================================
/** The unit tests' way into a processor's private stages and audio-thread state, so that a
    test of a stage calls that stage and a test of a node reads that node's own state.
*/
struct ProcessorTestAccess
{
    // Keeps a reference, so the processor must outlive this object.
    explicit ProcessorTestAccess (_velunSynthAudioProcessor& processorToOpen) noexcept
        : processor (processorToOpen) {}

    //==============================================================================
    // Stages of processBlock
    bool beginBlock (juce::AudioBuffer<float>& buffer)        { return processor.beginBlock (buffer); }
    void updateRouting()                                      { processor.updateRouting(); }
    void runEffectNetwork (juce::AudioBuffer<float>& buffer)  { processor.runEffectNetwork (buffer); }
    void mixAndClip (juce::AudioBuffer<float>& buffer)        { processor.mixAndClip (buffer); }
    void feedVisualisers (juce::AudioBuffer<float>& buffer)   { processor.feedVisualisers (buffer); }
    void updateMeters (juce::AudioBuffer<float>& buffer)      { processor.updateMeters (buffer); }
    void finishBlock (juce::AudioBuffer<float>& buffer)       { processor.finishBlock (buffer); }
    // sums is a reference to an array of exactly two doubles, so a pointer or an array of another
    // size does not compile.
    bool mixAndClipHeld (juce::AudioBuffer<float>& buffer, double (&sums)[2]) { return processor.mixAndClipHeld (buffer, sums); }
    // node is passed on as it is, with no range check here.
    void resetEffectNode (int node)                           { processor.resetEffectNode (node); }

    /** What the mono switch's timer does. */
    void followMonoSwitch()                                   { processor.followMonoSwitch(); }

    //==============================================================================
    auto& nodeBuffers()                   { return processor.nodeBuffers; }
    // auto& keeps the member's exact type, so arrays keep their size and changes of type in the
    // processor need no edit here.
    auto& nodeInputCounts()               { return processor.nodeInputCounts; }
    auto& nodeProcessors()                { return processor.nodeProcessors; }
    auto& activeConnections()             { return processor.activeConnections; }
    // Writable, so a test can set the block length for a stage it calls without beginBlock().
    int& currentBlockLength()             { return processor.currentBlockLength; }
    int& numChannelsInUse()               { return processor.numChannelsInUse; }
    double& hostBpm()                     { return processor.hostBpm; }
    auto& effectParameterValues()         { return processor.effectParameterValues; }

    auto& levelMeters()                   { return processor.levelMeters; }
    auto& levelMeterValues()              { return processor.levelMeterValues; }
    auto& clipLevel()                     { return processor.clipLevel; }
    auto& scopeSnapshot()                 { return processor.scopeSnapshot; }
    int& scopeWriteIndex()                { return processor.scopeWriteIndex; }
    auto& fftData()                       { return processor.fftData; }
    auto& nextFFTBlockReady()             { return processor.nextFFTBlockReady; }

    float& delaySamples()                 { return processor.delaySamples; }
    auto& chorusCentreDelay()             { return processor.chorusCentreDelay; }
    auto& decimatorFilters()              { return processor.decimatorFilters; }
    auto& pitchShiftState()               { return processor.pitchShiftState; }
    // Const, so tests can read the tables but not change them here.
    const WaveTableSet& waveTables()      { return processor.waveTables; }

    _velunSynthAudioProcessor& processor;
};
