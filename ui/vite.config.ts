import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

// Static export to out-build: the page shell, the not-found page, and public/ (start-up page,
// icons) copied as they are. Hashed scripts, styles and fonts go to one static folder, each kind
// in a sub-folder of its own.
const assetFolder = (name: string) => (name.endsWith(".css") ? "css" : "media");

// The dashboard runs on Preact's compatibility layer, a fraction of React's size, everywhere: in
// the build, the dev server and the unit tests. The React names resolve to it; Testing Library
// reaches Preact through the same names (it is inlined so that they apply to it).
const preactAsReact: Plugin = {
  name: "preact-as-react",
  enforce: "pre",
  config: () => ({
    resolve: {
      alias: [
        { find: /^react-dom$/, replacement: "preact/compat" },
        { find: /^react-dom\/client$/, replacement: "preact/compat/client" },
        { find: /^react-dom\/test-utils$/, replacement: "preact/test-utils" },
        { find: /^react\/jsx-runtime$/, replacement: "preact/jsx-runtime" },
        { find: /^react\/jsx-dev-runtime$/, replacement: "preact/jsx-dev-runtime" },
        { find: /^@testing-library\/react$/, replacement: "@testing-library/react/dist/@testing-library/react.esm.js" },
        { find: /^react$/, replacement: "preact/compat" },
      ],
    },
  }),
};

export default defineConfig({
  plugins: [react(), tailwindcss(), preactAsReact],
  base: "/",
  build: {
    outDir: "out-build",
    emptyOutDir: true,
    assetsDir: "static",
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        index: resolve(import.meta.dirname, "index.html"),
        notFound: resolve(import.meta.dirname, "404.html"),
      },
      output: {
        entryFileNames: "static/chunks/[name]-[hash].js",
        chunkFileNames: "static/chunks/[name]-[hash].js",
        assetFileNames: (asset) => `static/${assetFolder(asset.names[0] ?? "")}/[name]-[hash][extname]`,
      },
    },
  },
  // The cloud's drawing thread: one module beside the other scripts.
  worker: {
    format: "es",
    rollupOptions: {
      output: {
        entryFileNames: "static/chunks/[name]-[hash].js",
        chunkFileNames: "static/chunks/[name]-[hash].js",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    include: ["src/**/*.test.{ts,tsx}"],
    setupFiles: ["src/test-setup.ts"],
    passWithNoTests: true,
    // A bound for a test that waits in vain, wide enough for a loaded machine; no test relies on it.
    testTimeout: 60_000,
    server: { deps: { inline: [/@testing-library\/react/] } },
  },
});
