#pragma once
// The "Aging Run" of the To do Menu: every open lay-buy's amounts move one
// bucket on (30 to 60 to 90 to 120 days), or a new month's amount is put
// into the 30-day bucket.

namespace zelko {

class TDataForm2;
class Prompts;
class Progress;

// Rights 5 and a Yes first. Returns the number of lay-buys aged.
int AgingRun(TDataForm2& data, Prompts& prompts, Progress& progress);

} // namespace zelko
