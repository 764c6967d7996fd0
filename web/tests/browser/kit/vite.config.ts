// Builds the data-kit test page (index.html beside this file).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { testPageConfig } from '../testPageConfig';

export default testPageConfig(path.dirname(fileURLToPath(import.meta.url)));
