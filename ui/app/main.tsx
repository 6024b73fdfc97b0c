import { drawApp } from './drawApp';
import { saveBeforeQuit } from './quitSave';
import { startStore } from './startStore';
import { browserEnv } from './storeEnv';
import { resumeQuietNotices } from './quietResume';
import { loadMailFrameAhead } from './mailFrame';
import { provideStoreEnv } from '../store/port';
import { windowRole } from '../shared/routes';
import './styles.css';
import '../theme';

provideStoreEnv(browserEnv);
if (windowRole(window.location.search) === 'main') resumeQuietNotices();
// The mailbox loads while React draws its first frame, and the desk's code beside it when the last
// start had an account.
void startStore();
if (windowRole(window.location.search) === 'main') loadMailFrameAhead();
saveBeforeQuit();

drawApp();
