#pragma once

// Scaffolding: replaced by the pitch shifter's read-head state.
struct PitchShiftState
{
};
