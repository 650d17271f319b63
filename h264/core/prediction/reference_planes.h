// The padded planes that prediction reads: the caller's picture copied into a buffer of the encoder's own, and a coded
// picture's border and half-sample planes once it is a reference. Defined with the predictors, in prediction/.
#pragma once

namespace orbu {

struct enc_context;
struct picture;

// Copies cur_picture's planes into a source buffer, extended to the coded size and padded; once per picture.
void picture_import(enc_context& enc);

// Pads a reference's reconstruction and, with half-sample refinement, builds its three half-sample planes.
void reference_prepare(enc_context& enc, picture& pic);

// Prepares the reference of `pic` again as a frame, or as its two fields, giving back the half-sample planes it held;
// reference_set_structure does so only when the reference is held in the other structure.
void reference_prepare_frame(enc_context& enc, picture& pic);
void reference_prepare_fields(enc_context& enc, picture& pic);
void reference_set_structure(enc_context& enc, picture& pic, bool fields);

// The luma of `pic` with its explicit weights applied, into the encoder's weighted plane.
void plane_weight(enc_context& enc, picture& pic);

}  // namespace orbu
