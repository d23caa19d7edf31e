// The key recovery in the main window: "Codewort ermitteln" in the context
// menu of the right pane.

#include "TForm1.h"
#include "keyrecovery/KeyRecovery.h"

// The likeliest keyword of the right pane's cipher text goes into the keyword
// field, which calls for "Enter" as any change does. Without a letter to go
// by, nothing changes.
void TForm1::FindKeyword()
{
    const auto found = RecoverKeywords(Memo2->Lines.GetAll());
    if (!found.empty())
        Edit1->SetText(found.front().Keyword);
}
