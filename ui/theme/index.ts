// The fonts ship inside the page bundle; nothing is fetched at run time.
import { declareFirstParts } from './fonts';
import './tokens.css';

declareFirstParts();

export * from './colors';
