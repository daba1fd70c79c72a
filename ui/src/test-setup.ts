import "@testing-library/jest-dom/vitest";
import { configure } from "@testing-library/react";
import { options } from "preact";

// findBy*/waitFor wait for what they look for; the bound only ends a test that will never pass,
// so it is wide enough for a loaded machine.
configure({ asyncUtilTimeout: 20_000 });

// jsdom draws no frames: an effect runs right after its render is committed, where a browser
// runs it at the next frame (also under fake timers, which would otherwise hold it back).
options.requestAnimationFrame = (flush) => queueMicrotask(flush);
