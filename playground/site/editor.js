// The editor: the script as text, its line numbers, and the checker's findings beside it.
import { decode, encode } from "./codepage.js";
import * as engine from "./engine.js";

const $ = (id) => document.getElementById(id);
const source = $("source");
let crlf = true;       // the script's lines end in CR LF
let findings = [];     // { line, column, text, error, note }

export const currentFindings = () => findings;

export function scriptBytes() {
  const text = crlf ? source.value.replace(/\n/g, "\r\n") : source.value;
  return encode(text);
}

// Puts a script into the editor; the line numbers follow unless the caller checks it at once.
export function setScript(name, bytes, gutter = true) {
  $("script-name").value = name;
  const text = decode(bytes);
  const lines = text.split("\n").length - 1;
  const crlfLines = (text.match(/\r\n/g) || []).length;
  crlf = lines === 0 ? true : crlfLines * 2 >= lines;
  source.value = text.replace(/\r\n/g, "\n");
  if (gutter) updateGutter();
}

export function scriptName() {
  const name = $("script-name").value.trim().replace(/[\\/:\u0000-\u001f]/g, "");
  return name && name !== "." && name !== ".." ? name : "MAIN.VSC";
}

// Runs the checker on the script as written at path and lists what it finds.
export function check(path) {
  const { worst, findings: found } = engine.check(path, scriptBytes().bytes);
  findings = found.map((f) => {
    const line = f.line || 0;
    const label = f.severity === "note" ? "note" : f.severity === "error" ? "" : "warning";
    const text = (label ? label + ": " : "") + f.message + (f.class && f.class !== "load" ? " [" + f.class + "]" : "");
    return { line, column: f.column || 0, text, error: f.severity === "error", note: f.severity === "note" };
  });
  const list = $("findings");
  list.textContent = "";
  for (const f of findings) {
    const li = document.createElement("li");
    li.textContent = (f.line ? "line " + f.line + (f.column ? ":" + f.column : "") + ": " : "") + f.text;
    li.className = f.error ? "error" : f.note ? "note" : "";
    li.addEventListener("click", () => goToLine(f.line));
    list.appendChild(li);
  }
  const { missing } = scriptBytes();
  if (missing > 0) {
    const li = document.createElement("li");
    li.className = "error";
    li.textContent = missing + " character(s) that code page 437 does not have are saved as ?";
    list.appendChild(li);
  }
  $("check-summary").textContent =
      worst === 0 ? "- no findings" : worst === 1 ? "- warnings" : "- the script does not load";
  updateGutter();
}

export function updateGutter() {
  const count = source.value.split("\n").length;
  const marks = new Map();
  for (const f of findings) {
    if (f.line && !f.note) marks.set(f.line, (marks.get(f.line) === "marked" || f.error) ? "marked" : "warned");
  }
  const gutter = $("gutter");
  gutter.textContent = "";
  for (let i = 1; i <= count; ++i) {
    const span = document.createElement("span");
    span.textContent = String(i);
    if (marks.has(i)) {
      span.className = marks.get(i);
      span.title = findings.filter((f) => f.line === i).map((f) => f.text).join("\n");
    }
    gutter.appendChild(span);
    gutter.appendChild(document.createTextNode("\n"));
  }
  gutter.scrollTop = source.scrollTop;
}

function goToLine(line) {
  if (!line) return;
  const lines = source.value.split("\n");
  let start = 0;
  for (let i = 0; i < line - 1 && i < lines.length; ++i) start += lines[i].length + 1;
  const end = start + (lines[line - 1] || "").length;
  source.focus();
  source.setSelectionRange(start, end);
  source.scrollTop = Math.max(0, (line - 5) * 18);
}

// Calls edited after each change of the text.
export function wireEditor(edited) {
  source.addEventListener("input", () => {
    updateGutter();
    edited();
  });
  source.addEventListener("scroll", () => { $("gutter").scrollTop = source.scrollTop; });
  $("script-name").addEventListener("change", edited);
}
