import Zembrix 1.0

ImageDisplay {
    width: 640
    height: 480
}
