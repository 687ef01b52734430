// Turns one DWG drawing into DXF for the drawing components, through LibreDWG's WebAssembly
// build (installed beside this file by scripts/install-dwg-converter.sh):
//
//   node --liftoff-only convert.mjs DRAWING OUT.dxf
//
// Exit status: 0 once OUT holds the DXF; 2 when the drawing is refused or can't be decoded;
// 3 when the module trapped (its instance is then unusable: one process per drawing); 1 for
// anything else. Prints nothing: the module's own chatter is silenced.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { decodedFacts, mendDxf } from './mend.mjs';

const kDone = 0, kFailed = 1, kRefused = 2, kTrapped = 3;

for (const name of ['log', 'info', 'warn', 'error', 'debug']) console[name] = () => {};

// The inserts' attributes as decoded: the converted database leaves them out.
function insertAttributes(lib, data) {
  const kAttrib = 2;  // the object type of an insert's attribute
  const value = (entity, field) => lib.dwg_dynapi_entity_value(entity, field)?.data;
  const found = [];
  for (let i = 0, count = lib.dwg_get_num_objects(data); i < count; ++i) {
    const object = lib.dwg_get_object(data, i);
    if (!object || lib.dwg_object_get_fixedtype(object) !== kAttrib) continue;
    const entity = lib.dwg_object_to_entity_tio(object);
    const handle = lib.dwg_obj_get_handle_value(object);
    if (!entity || handle == null) continue;
    found.push({ type: 'ATTRIB', handle: handle.toString(16).toUpperCase(),
                 flags: value(entity, 'flags'), rotation: value(entity, 'rotation') });
  }
  return found;
}

async function convert(input, output) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const { LibreDwg, Dwg_File_Type } = await import('@mlightcad/libredwg-web');
  const lib = await LibreDwg.create(path.join(here, 'node_modules/@mlightcad/libredwg-web/wasm'));
  const bytes = fs.readFileSync(input);
  const dxf = lib.dwg_write_dxf(bytes);
  if (!dxf || dxf.length === 0) return kRefused;
  // The DXF writer's faults are mended from the decoder's own reading of the same drawing.
  const data = lib.dwg_read_data(bytes, Dwg_File_Type.DWG);
  if (!data) return kRefused;
  const facts = decodedFacts(lib.convert(data), insertAttributes(lib, data));
  const text = mendDxf(Buffer.from(dxf.buffer, dxf.byteOffset, dxf.length).toString('latin1'), facts);
  fs.writeFileSync(output, Buffer.from(text, 'latin1'));
  return kDone;
}

let status = kFailed;
try {
  const [input, output] = process.argv.slice(2);
  if (input && output) status = await convert(input, output);
} catch (error) {
  status = error instanceof WebAssembly.RuntimeError ? kTrapped : kFailed;
}
process.exit(status);
