// Screen files beside the script: the list, the files refused, adding and downloading.
const $ = (id) => document.getElementById(id);

export const files = new Map();   // upper-case name -> { name, bytes }
export let refused = [];          // files not taken: { name, why }
let changed = () => {};           // called when the user adds or removes a file

export function onFilesChanged(callback) { changed = callback; }

// Why name cannot be a file beside the script, or "" when it can: a file is written into the
// engine's directory under its name, so the name must be one entry of that directory.
export function fileNameProblem(name) {
  if (typeof name !== "string" || name === "") return "no name";
  if (/[\/\\]/.test(name)) return "a file name may not hold / or \\";
  if (name === "." || name === "..") return "a file name may not be . or ..";
  if (/[\u0000-\u001f\u007f]/.test(name)) return "a file name may not hold control characters";
  if (name.length > 255) return "a file name may not be longer than 255 characters";
  return "";
}

// Takes a screen file; one whose name cannot be a file beside the script is refused instead.
export function addFile(name, bytes) {
  const why = fileNameProblem(name);
  if (why) {
    refuseFile(name, why);
    return false;
  }
  files.set(name.toUpperCase(), { name, bytes });
  showFiles();
  return true;
}

export function refuseFile(name, why) {
  refused.push({ name: String(name), why });
  showFiles();
}

export function clearFiles() {
  files.clear();
  refused = [];
  showFiles();
}

// What the note under the screen says while files are refused.
export function refusedNote() {
  if (!refused.length) return "";
  return "Not taken: " + refused.map((r) => JSON.stringify(r.name).slice(0, 80)).join(", ") + " (see Screen files).";
}

function button(text, action) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = text;
  b.addEventListener("click", action);
  return b;
}

function showFiles() {
  const list = $("file-list");
  list.textContent = "";
  for (const [key, f] of files) {
    const li = document.createElement("li");
    li.textContent = f.name + " (" + f.bytes.length + " bytes)";
    li.appendChild(button("remove", () => {
      files.delete(key);
      showFiles();
      changed();
    }));
    list.appendChild(li);
  }
  refused.forEach((r, i) => {
    const li = document.createElement("li");
    li.className = "refused";
    li.textContent = JSON.stringify(r.name).slice(0, 80) + " refused: " + r.why;
    li.appendChild(button("dismiss", () => {
      refused.splice(i, 1);
      showFiles();
    }));
    list.appendChild(li);
  });
}

// Files the user picked or dropped: a .VSC file becomes the script, the others screen files.
export async function takeFiles(fileList, setScript) {
  for (const file of fileList) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.vsc$/i.test(file.name)) setScript(file.name, bytes);
    else addFile(file.name, bytes);
  }
  changed();
}

export function download(name, blob) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}
