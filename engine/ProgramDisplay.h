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

    /** Program `index` (1 … N) has been chosen. Message thread. A program that a host chose on
        another thread has already loaded when this arrives, and a state restore may have
        followed it; so the display only shows the choice and must not send a notification
        that selects the program again (the preset panel's box uses setSelectedId with
        dontSendNotification).
    */
    virtual void showProgram (int index) = 0;
};
