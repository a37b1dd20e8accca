#pragma once

//==============================================================================
/**
    The one contact between a program change and an open editor: an editor that shows the
    current program (its preset panel's preset box) implements this, and the processor calls it
    whenever a program is chosen while the editor is open.
*/
class ProgramDisplay
{
public:
    virtual ~ProgramDisplay() = default;

    /** Program `index` (1 … N) has been chosen and is about to load. Message thread. The
        display selects it without a synchronous notification (the preset panel's box uses
        setSelectedId with sendNotificationAsync).
    */
    virtual void showProgram (int index) = 0;
};
