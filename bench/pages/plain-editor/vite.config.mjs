// Built with the editor page's own packages (scripts/bench.sh runs `vite build` from page/).
import path from "node:path";
import { fileURLToPath } from "node:url";

const modules = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../../page/node_modules",
);

export default {
  logLevel: "warn",
  resolve: {
    alias: Object.fromEntries(
      ["state", "view", "commands"].map((name) => [
        `@codemirror/${name}`,
        path.join(modules, "@codemirror", name),
      ]),
    ),
  },
};
