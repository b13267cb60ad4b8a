// The Module of a test program in a page (the device suite, the picture decoder): its arguments
// come from the page's address (each arg=VALUE in order), its files from /conformance/, and its
// output lines and exit status are kept in window.lumare for the driver. A page with a canvas
// gives it to the program.
window.lumare = { lines: [], ended: null };
var Module = {
  arguments: new URLSearchParams(location.search).getAll('arg'),
  locateFile: (file) => '/conformance/' + file,
  print: (text) => { window.lumare.lines.push(text); },
  printErr: (text) => { window.lumare.lines.push(text); },
  onExit: (code) => { window.lumare.ended = code; },
};
if (document.getElementById('canvas')) Module.canvas = document.getElementById('canvas');
