' Drives the registered module as an automation client would: the collection by its ProgID, a rename, the store
' saved and opened again in a new collection. Exits with 100 when every step holds, else with the failed step's number;
' a script error ends the host with 0, so 0 is no success.
Option Explicit

Dim store, profiles, again, renamed, cinema
store = WScript.Arguments(0)

Sub Check(condition, stepNumber, message)
    If Not condition Then
        WScript.Echo "failed: " & message
        WScript.Quit stepNumber
    End If
End Sub

Set profiles = CreateObject("VexaDigitalVideoEncoderUI.Vexa.EnumProfiles")
Check profiles.count = 15, 1, "a new collection holds the 15 offered templates, not " & profiles.count
Check profiles.Profile(0).name = "Mobile", 2, "the first entry is Mobile"
Check profiles.Profile(14).name = "iPod Video - AVC", 3, "the last entry is iPod Video - AVC"

Dim i, listed
For i = 0 To profiles.count - 1
    listed = listed & profiles.Profile(i).name & "; "
Next
WScript.Echo listed

renamed = "Cinema <&""> for the hall"
Set cinema = profiles.Profile(3)
cinema.name = renamed
profiles.Save store

Set again = CreateObject("VexaDigitalVideoEncoderUI.Vexa.EnumProfiles")
again.Open store
Check again.count = 15, 4, "the store gives back 15 profiles, not " & again.count
Check again.Profile(3).name = renamed, 5, "the renamed profile keeps its name: " & again.Profile(3).name
Check again.Profile(4).name = "High Definition TV", 6, "the other profiles keep theirs"

WScript.Echo "collection round trip: ok"
WScript.Quit 100
