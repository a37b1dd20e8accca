#pragma once

// Scaffolding: replaced by the voice filter implementation.
class VoiceFilter
{
public:
    VoiceFilter() = default;
};
