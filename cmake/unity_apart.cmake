# Source files compiled on their own, not in a batch with the other files of their target (see
# tnk_unity_apart in Tarnwick.cmake), relative to the top folder.
set(TNK_UNITY_APART
  convert/export_text_writers.cpp
  convert/export_writer.cpp
)
