// Ways to break one file of the show, the same in the page (before the show starts) and in the
// native show folder the harness compares with. Returns the new bytes, or null for a missing file.
// `other` is a file of another format, for "other".
export const breakKinds = ['missing', 'empty', 'half', 'random', 'other'];

export function breakBytes(kind, bytes, other) {
  switch (kind) {
    case 'missing': return null;
    case 'empty': return new Uint8Array(0);
    case 'half': return bytes.slice(0, Math.floor(bytes.length / 2));
    case 'random': {
      // The show's own generator, so both sides get the same bytes.
      const out = new Uint8Array(bytes.length);
      let state = 1;
      for (let i = 0; i < out.length; ++i) {
        state = (Math.imul(state, 214013) + 2531011) >>> 0;
        out[i] = (state >>> 16) & 0xff;
      }
      return out;
    }
    case 'other': return other.slice();
    default: throw new Error(`no way to break a file called "${kind}" (${breakKinds.join(', ')})`);
  }
}

// The picture of the other format a broken one is replaced with.
export function otherFormatOf(file) {
  return file.endsWith('.png') ? 'data/loading.jpg' : 'data/names.png';
}
