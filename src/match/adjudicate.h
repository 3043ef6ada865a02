// Ruling each play from its event log and applying the result.
#pragma once

// Adjudicates the play that has just ended.
void REF_runadjudicate();
// Applies the ruled (or the penalty's accepted) result: score, spot, down and distance.
void REF_applyresultwrap();
// Possession changes sides and the field is mirrored.
void REF_changepossession();
