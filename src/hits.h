// The bullet pass: moves both bullet lists and settles what they hit.
#pragma once

struct SAMPLE;

void update_bullets(SAMPLE* boom);
