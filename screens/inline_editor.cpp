// Not written yet.
#include "screens/widgets.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int ConfirmBox(int textId)
{ return -1; }

void OpenInlineEditor(char* target, int maxLength, int left, int top, int right, int bottom)
{}

void OpenPeopleEditor(int left, int top, int right, int bottom)
{}

void CloseInlineEditor(void)
{}
