// Makes the page one file: the style sheet, the engine's loader and the page's modules (bundled
// by esbuild from site/main.js, with the font and the example it opens with) go inside the
// page's index.html. One request then brings all that the first menu needs but the engine's code
// (vandrel.wasm), which the page fetches and compiles while it loads. The editor (CodeMirror),
// which the page imports once the first menu is on the screen, is a file of its own beside it
// (editor-view-HASH.js), so that the browser reads it after the menu instead of before.
//   node playground/bundle.mjs TEMPLATE OUTPUT EXAMPLE-DIR BUILT-DIR
// BUILT-DIR holds what the build made: the loader vandrel.js and font.js.
import { readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

let esbuild;
try {
  esbuild = await import("esbuild");
} catch {
  console.error("bundle: esbuild is missing: run npm ci in playground/ (scripts/setup.sh does)");
  process.exit(1);
}

const [template, output, examples, built] = process.argv.slice(2);
const site = dirname(template);
const exampleFiles = ["MAIN.VSC", "MAIN.ANS"];

// The modules the build makes: vd:font (the VGA font and colours) and vd:example (name -> base64).
const generated = {
  "vd:font": () => readFileSync(join(built, "font.js"), "utf8") + "\nexport { vdFont, vdPalette };\n",
  "vd:example": () => {
    const files = {};
    for (const f of exampleFiles) files[f] = readFileSync(join(examples, f)).toString("base64");
    return `export const vdExample = ${JSON.stringify(files)};\n`;
  },
};
const generatedModules = {
  name: "generated",
  setup(build) {
    build.onResolve({ filter: /^vd:/ }, (a) => ({ path: a.path, namespace: "generated" }));
    build.onLoad({ filter: /.*/, namespace: "generated" }, (a) => {
      if (!generated[a.path]) return { errors: [{ text: `no module ${a.path}` }] };
      return { contents: generated[a.path](), loader: "js" };
    });
  },
};

const bundle = await esbuild.build({
  entryPoints: [join(site, "main.js")],
  bundle: true,
  write: false,
  format: "esm",
  splitting: true,
  outdir: dirname(output),
  chunkNames: "[name]-[hash]",
  target: "es2022",
  minify: true,
  legalComments: "none",
  logLevel: "warning",
  plugins: [generatedModules],
});
// The entry goes inside the page; the modules it imports later are files beside it, written anew,
// and those of an earlier build removed once the page that names the new ones is in place.
const entry = bundle.outputFiles.find((f) => f.path === join(dirname(output), "main.js"));
const later = bundle.outputFiles.filter((f) => f !== entry);
if (!entry || later.some((f) => !/^editor-view-[\w-]+\.js$/.test(f.path.slice(dirname(output).length + 1)))) {
  throw new Error(`bundle: the page's modules came out as ${bundle.outputFiles.map((f) => f.path).join(", ")}`);
}
for (const f of later) {
  writeFileSync(f.path + ".tmp", f.contents);
  renameSync(f.path + ".tmp", f.path);
}
const parts = {
  "main.js": entry.text,
  // Emscripten's loader as it comes is only partly minified: made smaller here as the page's own
  // modules are (its global names, which the page calls, stay as they are in a script).
  "vandrel.js": (
    await esbuild.transform(readFileSync(join(built, "vandrel.js"), "utf8"), {
      minify: true,
      target: "es2022",
      legalComments: "none",
    })
  ).code,
  "playground.css": (
    await esbuild.transform(readFileSync(join(site, "playground.css"), "utf8"), { loader: "css", minify: true })
  ).code,
};

function part(name) {
  if (!(name in parts)) throw new Error(`bundle: the page names ${name}, which is none of its parts`);
  return parts[name];
}

// Inside a <script> or <style> element only "</script" or "</style" could end it early.
function inline(tag, text) {
  if (new RegExp(`</${tag}`, "i").test(text)) throw new Error(`bundle: the text holds </${tag}`);
  return `<${tag}>\n${text}</${tag}>`;
}

let html = readFileSync(template, "utf8");
html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => inline("style", part(name)));
html = html.replace(/<script src="([^"]+)"><\/script>/g, (_, name) => inline("script", part(name)));
// The page's own modules are an ES module (it imports the editor when it needs it).
html = html.replace(/<script type="module" src="([^"]+)"><\/script>/g, (_, name) =>
  inline("script", part(name)).replace("<script>", '<script type="module">'),
);
writeFileSync(output + ".tmp", html);
renameSync(output + ".tmp", output);
const written = new Set(later.map((f) => f.path));
for (const name of readdirSync(dirname(output))) {
  const path = join(dirname(output), name);
  if (/^editor-view-.*\.js$/.test(name) && !written.has(path)) rmSync(path);
}
