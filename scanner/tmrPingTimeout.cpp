#include "scanner/tmrPingTimeout.h"

#include "scanner/Libraries.h"
#include "scanner/myPing.h"

void tmrPingTimeout::Event_Action() {
    // Ending the command raises its Completed event, which judges the output and moves on;
    // the next ping is never started from here.
    if (Libraries::thePingShell) Libraries::thePingShell->Kill();
}
