// The day's sheet on paper: the selected day laid out on A4 pages for the
// printer or a PDF file. The date is the title of every page; each service
// has its heading with the free percentage (as the day list shows it) and a
// row of column names; then one line per party: a box to tick at its
// arrival (ticked when it has arrived), covers, name, phone, remark and
// tables, every text wrapped within its column so that nothing is cut; then
// the service's total of covers expected. The whole day or one service.
// A party never splits across pages; a service that continues on the next
// page has its heading repeated there, marked as continued. Every page ends
// with its number and the number of pages.
#pragma once

// Lays out and prints the sheet of ui.selDay/selMonth/selYear, the service
// serviceId alone or the whole day when it is 0: to the PDF file pdfPath, or
// through the system's print dialog when pdfPath is null.
// 0 printed or written; 1 the user cancelled the dialog; -1 failed.
// *pages, when given, gets the number of pages.
int PrintDaySheet(int serviceId, const char* pdfPath, int* pages);
// The Print button: when the day has parties in several services, which to
// print (the whole day or one); then the dialog and the pages. A failure is
// told to the user in a message box.
void PrintShownDay(void);
