// The memory graph's data, layouts and live updates, for the view's drawing and controls.
export * from "./types";
export * from "./themes";
export * from "./placement";
export * from "./graphState";
export * from "./force";
export * from "./wheel";
export * from "./pulses";
export * from "./frameStats";
export * from "./preferences";
export * from "./live";
export * from "./polls";
export * from "./graphModel";
export * from "./cloudScene";
export * from "./wheelFrame";
export * from "./wheelLayout";
