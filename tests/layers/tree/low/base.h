#pragma once
// Below everything: includes nothing of the other folders.
