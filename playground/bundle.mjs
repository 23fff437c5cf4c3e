// Makes the page one file: the style sheet and the scripts the page's index.html names go inside
// it, and the example it opens with (vdExample, name -> base64). One request then brings all but
// the engine's code (vandrel.wasm), which the page fetches and compiles while it loads.
//   node playground/bundle.mjs TEMPLATE OUTPUT EXAMPLE-DIR DIR...   (the parts are looked for in
//   the DIRs in turn)
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [template, output, examples, ...dirs] = process.argv.slice(2);
const exampleFiles = ["MAIN.VSC", "MAIN.ANS"];

function fileText(name) {
  if (name === "example.js") {
    const files = {};
    for (const f of exampleFiles) files[f] = readFileSync(join(examples, f)).toString("base64");
    return `const vdExample = ${JSON.stringify(files)};\n`;
  }
  const dir = dirs.find((d) => existsSync(join(d, name)));
  if (!dir) throw new Error(`bundle: ${name} is in none of ${dirs.join(", ")}`);
  return readFileSync(join(dir, name), "utf8");
}

// Inside a <script> or <style> element only "</script" or "</style" could end it early.
function inline(tag, text) {
  if (new RegExp(`</${tag}`, "i").test(text)) throw new Error(`bundle: the text holds </${tag}`);
  return `<${tag}>\n${text}</${tag}>`;
}

let html = readFileSync(template, "utf8");
html = html.replace(/<link rel="stylesheet" href="([^"]+)">/g, (_, name) => inline("style", fileText(name)));
html = html.replace(/<script src="([^"]+)"><\/script>/g, (_, name) => inline("script", fileText(name)));
writeFileSync(output, html);
